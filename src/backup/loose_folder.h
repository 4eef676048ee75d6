#pragma once

// A folder directly in the projects folder that holds files but is no GitHub project yet.

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

struct LooseFolder {
    struct State {
        /// The last backup was refused or failed; the text says why.
        struct Failed {
            QString text;
            bool operator==(const Failed &) const = default;
        };
        struct Idle {
            bool operator==(const Idle &) const = default;
        };
        /// A backup runs.
        struct Working {
            bool operator==(const Working &) const = default;
        };
        std::variant<Failed, Idle, Working> value = Idle{};
        bool operator==(const State &) const = default;
    };

    /// Its name in the projects folder.
    QString name;
    /// Its .git/config could be read: a working copy without an "origin" remote.
    bool hasGit = false;
    /// Its size in kilobytes (1,024 bytes); none until measured, or when measuring failed.
    std::optional<std::int64_t> sizeKB;
    State state;

    bool operator==(const LooseFolder &) const = default;
};
