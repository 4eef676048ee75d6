#pragma once

// The version a tool names in its `--version` answer, to tell one too old for a command line the
// app uses:
//
//     parseToolVersion("git version 2.39.5")                        // 2.39.5
//     parseToolVersion("gh version 2.4.0+dfsg1 (2022-03-23 Ubuntu)") // 2.4.0
//     parseToolVersion("git version 2.45.1.windows.1")              // 2.45.1

#include <QString>

#include <compare>
#include <optional>

struct ToolVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;

    /// "2.17.0".
    QString text() const;
    auto operator<=>(const ToolVersion &) const = default;
};

/// The numbers after the first "version " of `answer` (missing ones read as 0); none when there
/// is no such word followed by a number.
std::optional<ToolVersion> parseToolVersion(const QString &answer);
