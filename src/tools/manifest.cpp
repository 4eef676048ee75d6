/*
 * Converts a `Manifest` to and from the bytes of projects.json, keeping unknown top-level members
 * across a read and a write. `decode` splits the file into "version", "projects" and the rest,
 * which it keeps as compact JSON. `encoded` parses that rest back as the base object and sets
 * "projects" and "version" over it.
 */
#include "tools/manifest.h"

#include <nlohmann/json.hpp>

#include <limits>

std::optional<QByteArray> Manifest::encoded() const {
    nlohmann::json projectsJson = nlohmann::json::object();
    for (const auto &[key, path] : projects)
        projectsJson[key.toStdString()] = path.toStdString();
    // nlohmann keeps object keys in byte order, which sorts every level.
    nlohmann::json file = nlohmann::json::object();
    if (!others.isEmpty()) {
        // Text in `others` that is not a JSON object gives no value rather than dropping those
        // members.
        file = nlohmann::json::parse(others.begin(), others.end(), nullptr, false);
        if (!file.is_object()) return std::nullopt;
    }
    // Set after the other members are laid down, so these two always win over any copy in
    // `others`.
    file["projects"] = projectsJson;
    file["version"] = version;
    try {
        // The strict handler throws on invalid UTF-8 instead of writing it; the catch turns that
        // into no value.
        const std::string text = file.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
        return QByteArray::fromStdString(text);
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

std::optional<Manifest> Manifest::decode(const QByteArray &bytes) {
    const auto file = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!file.is_object()) return std::nullopt;
    const auto version = file.find("version");
    const auto projectsJson = file.find("projects");
    if (version == file.end() || projectsJson == file.end() || !projectsJson->is_object()) return std::nullopt;

    Manifest manifest;
    // An integer of either sign kind is kept as read; 2 passes, but 1.5, "1" or a value over the
    // int64 maximum fails the whole file.
    if (version->is_number_unsigned()) {
        const auto value = version->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        manifest.version = static_cast<std::int64_t>(value);
    } else if (version->is_number_integer()) {
        manifest.version = version->get<std::int64_t>();
    } else {
        return std::nullopt;
    }
    for (const auto &[key, path] : projectsJson->items()) {
        // One path that is not a string spoils the whole file.
        if (!path.is_string()) return std::nullopt;
        manifest.projects[QString::fromStdString(key)] = QString::fromStdString(path.get<std::string>());
    }
    nlohmann::json others = file;
    others.erase("version");
    others.erase("projects");
    if (!others.empty())
        manifest.others =
            QByteArray::fromStdString(others.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return manifest;
}
