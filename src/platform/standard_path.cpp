/*
 * Gives a path's lexically normal form without trailing slashes: "a/./b/" becomes "a/b", "/"
 * stays.
 */
#include "platform/standard_path.h"

#include <string>

std::filesystem::path standardPath(const std::filesystem::path &path) {
    std::string text = path.lexically_normal().native();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return std::filesystem::path(std::move(text));
}
