#pragma once

// The project-location manifest: which folder, relative to the projects folder, each project
// lives in, shared between computers as projects.json in a private repository of the owner.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>

struct Manifest {
    /// Format version; kept as read.
    std::int64_t version = 1;
    /// Project key (the repository name in lower case) → path relative to the projects folder,
    /// "/" between its parts.
    std::map<QString, QString> projects;
    /// The file's other members (a newer version's), as one compact JSON object; empty when there
    /// are none. Kept as read, so that writing the file again does not drop them.
    QByteArray others{};

    /// The file's bytes: pretty-printed, keys sorted at every level, "/" left unescaped, UTF-8.
    /// No value when the text cannot be written as UTF-8.
    std::optional<QByteArray> encoded() const;
    /// Reads the file; "version" (an integer) and "projects" (texts) are both required, other keys
    /// are kept in `others`. No value for anything else.
    static std::optional<Manifest> decode(const QByteArray &bytes);

    bool operator==(const Manifest &) const = default;
};

namespace GitHub {

/// A manifest as stored on GitHub, with the blob id GitHub reported when it was read. No `sha`
/// means the file is not on GitHub yet.
struct ManifestFile {
    Manifest manifest;
    std::optional<QString> sha;

    bool operator==(const ManifestFile &) const = default;
};

} // namespace GitHub
