#pragma once

// A folder directly in the projects folder that holds files but is no GitHub project yet. The
// window lists it with its size and a Back up button; a backup turns it into a new private
// repository named `repoName()`.
//
//     LooseFolder folder{"My Project", false, 2048, LooseFolder::State::idle()};
//     folder.repoName();  // "my-project"
//     folder.sizeText();  // "2.1 MB" (decimal units)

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

        static State failed(QString text) { return {Failed{std::move(text)}}; }
        static State idle() { return {Idle{}}; }
        static State working() { return {Working{}}; }
        template <class Case> bool is() const { return std::holds_alternative<Case>(value); }
        /// The failure's sentence; empty in the other states.
        QString failureText() const {
            const Failed *failed = std::get_if<Failed>(&value);
            return failed ? failed->text : QString();
        }
    };

    /// The largest folder a backup is offered for: 2 GiB in kilobytes.
    static constexpr std::int64_t maxKB = 2'097'152;

    /// Its name in the projects folder.
    QString name;
    /// Its .git/config could be read: a working copy without an "origin" remote.
    bool hasGit = false;
    /// Its size in kilobytes (1,024 bytes); none until measured, or when measuring failed.
    std::optional<std::int64_t> sizeKB;
    State state;

    bool operator==(const LooseFolder &) const = default;

    /// "loose:" and the name; unique in the list, apart from every project key.
    QString id() const { return QStringLiteral("loose:") + name; }
    /// Known to be over `maxKB`; a folder not measured yet is never too big.
    bool tooBig() const { return sizeKB && *sizeKB > maxKB; }
    /// The size as a file manager writes it ("4 KB", "1.5 MB"); none while not measured.
    std::optional<QString> sizeText() const;
    /// The name its repository on GitHub gets; may be empty.
    QString repoName() const { return repoNameFor(name); }

    /// A folder name made fit for GitHub: lower case; every character other than ASCII letters,
    /// digits, ".", "_" and "-" becomes "-"; runs of "-" become one; "-" and "." go from both ends.
    static QString repoNameFor(const QString &name);
};
