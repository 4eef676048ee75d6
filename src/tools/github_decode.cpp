/*
 * Turns the bytes of `gh`'s JSON replies into the plain model values, or into no value at all.
 * Each public decoder parses without exceptions and then checks the top-level type, so malformed
 * text fails that check. Fields are read through small helpers that answer no value for a missing
 * key or a key of the wrong type. `decodeRepos` runs `decodeRepo` over the array in order and
 * drops the whole list at the first bad entry, stopping before any entry past the limit.
 */
#include "tools/github_decode.h"

#include <nlohmann/json.hpp>

#include <QStringList>

#include <algorithm>
#include <limits>

namespace GitHub {
namespace {

using nlohmann::json;

// With exceptions off, malformed text gives a discarded value instead of throwing; `is_object` and
// `is_array` are false for it, so each caller needs only its type check.
json parse(const QByteArray &bytes) { return json::parse(bytes.begin(), bytes.end(), nullptr, false); }

std::optional<QString> requiredText(const json &object, const char *key) {
    const auto it = object.find(key);
    // A null or a number under the key counts as missing, so `{"name": 5}` spoils the whole
    // object.
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

/// Missing or null: an empty optional inside; another type: no value at all.
std::optional<std::optional<QString>> optionalText(const json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::optional<QString>();
    if (!it->is_string()) return std::nullopt;
    return std::optional<QString>(QString::fromStdString(it->get<std::string>()));
}

std::optional<std::int64_t> requiredInteger(const json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    // nlohmann keeps a non-negative integer as unsigned, so both kinds are accepted;
    // 9223372036854775808 is over the int64 maximum and answers no value instead of wrapping
    // negative. A float such as 1.0 or 1.5 is neither kind and is refused.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (it->is_number_integer()) return it->get<std::int64_t>();
    return std::nullopt;
}

std::optional<RemoteRepo> decodeRepo(const json &object) {
    if (!object.is_object()) return std::nullopt;
    RemoteRepo repo;
    const auto name = requiredText(object, "name");
    const auto url = requiredText(object, "url");
    const auto archived = object.find("isArchived");
    // "isArchived" must be a JSON boolean: the text "false" spoils the entry.
    if (!name || !url || archived == object.end() || !archived->is_boolean()) return std::nullopt;
    repo.name = *name;
    repo.url = *url;
    repo.isArchived = archived->get<bool>();
    const auto branch = object.find("defaultBranchRef");
    // An absent or null branch leaves the repository without one; any other non-object, or an
    // object without a text "name", spoils the entry.
    if (branch != object.end() && !branch->is_null()) {
        if (!branch->is_object()) return std::nullopt;
        const auto branchName = requiredText(*branch, "name");
        if (!branchName) return std::nullopt;
        // An empty name is no branch: a download would ask git for a branch called "".
        if (!branchName->isEmpty()) repo.defaultBranchRef = RemoteRepo::Branch{*branchName};
    }
    return repo;
}

} // namespace

std::optional<GitHubUser> decodeUser(const QByteArray &bytes) {
    const json object = parse(bytes);
    if (!object.is_object()) return std::nullopt;
    const auto login = requiredText(object, "login");
    const auto id = requiredInteger(object, "id");
    const auto name = optionalText(object, "name");
    // A null or missing "name" is allowed (an empty optional inside), but a name of another type
    // fails the whole user.
    if (!login || !id || !name) return std::nullopt;
    return GitHubUser{*login, *id, *name};
}

std::optional<RepoAddress> decodeAddress(const QByteArray &bytes) {
    const json object = parse(bytes);
    if (!object.is_object()) return std::nullopt;
    const auto fullName = requiredText(object, "full_name");
    if (!fullName) return std::nullopt;
    const QStringList parts = fullName->split(u'/');
    // Exactly one "/" with text on both sides: "a/b/c" gives three parts and "/b" an empty owner,
    // and both are refused.
    if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty()) return std::nullopt;
    return RepoAddress{parts[0], parts[1]};
}

std::optional<std::vector<RemoteRepo>> decodeRepos(const QByteArray &bytes, std::size_t limit) {
    const json list = parse(bytes);
    if (!list.is_array()) return std::nullopt;
    std::vector<RemoteRepo> repos;
    // The smaller of the two, so a large array read with a small limit reserves only `limit`
    // slots.
    repos.reserve(std::min(list.size(), limit));
    for (const json &entry : list) {
        // Checked before decoding, so entries past the limit are never looked at; with a limit of
        // 0 even a bad first entry gives an empty list.
        if (repos.size() == limit) break;
        auto repo = decodeRepo(entry);
        if (!repo) return std::nullopt;
        repos.push_back(std::move(*repo));
    }
    return repos;
}

} // namespace GitHub
