#pragma once

// The vocabulary in which the whole app talks about a project folder.

#include <QString>

#include <optional>
#include <type_traits>
#include <variant>

struct RepoState {
    /// GitHub has commits this computer lacks; nothing here is unsaved or unpushed.
    struct Behind {
        int count = 0;
        bool operator==(const Behind &) const = default;
    };
    /// Changed files and/or commits GitHub lacks; GitHub has nothing new.
    struct Unsaved {
        int files = 0;
        int commits = 0;
        bool operator==(const Unsaved &) const = default;
    };
    /// GitHub has newer commits and this computer has changes too.
    struct Both {
        int behind = 0;
        int files = 0;
        int commits = 0;
        bool operator==(const Both &) const = default;
    };
    /// No commit yet, or the branch has no upstream on GitHub.
    struct NoUpstream {
        int files = 0;
        bool operator==(const NoUpstream &) const = default;
    };
    /// A person must step in; the text says why.
    struct Attention {
        QString text;
        bool operator==(const Attention &) const = default;
    };
    /// An action runs on the project; the text says which.
    struct Working {
        QString text;
        bool operator==(const Working &) const = default;
    };
    /// The last action failed; the text is the sentence to show.
    struct Failed {
        QString text;
        bool operator==(const Failed &) const = default;
    };
    struct Checking {
        bool operator==(const Checking &) const = default;
    };
    /// On GitHub but not on this computer.
    struct NotOnMac {
        bool operator==(const NotOnMac &) const = default;
    };
    struct UpToDate {
        bool operator==(const UpToDate &) const = default;
    };

    using Value =
        std::variant<Behind, Unsaved, Both, NoUpstream, Attention, Working, Failed, Checking, NotOnMac, UpToDate>;
    Value value = UpToDate{};

    RepoState() = default;
    template <class Case, class = std::enable_if_t<std::is_constructible_v<Value, Case>>>
    RepoState(Case c) : value(std::move(c)) {}

    static RepoState behind(int count) { return Behind{count}; }
    static RepoState unsaved(int files, int commits) { return Unsaved{files, commits}; }
    static RepoState both(int behind, int files, int commits) { return Both{behind, files, commits}; }
    static RepoState noUpstream(int files) { return NoUpstream{files}; }
    static RepoState attention(QString text) { return Attention{std::move(text)}; }
    static RepoState working(QString text) { return Working{std::move(text)}; }
    static RepoState failed(QString text) { return Failed{std::move(text)}; }
    static RepoState checking() { return Checking{}; }
    static RepoState notOnMac() { return NotOnMac{}; }
    static RepoState upToDate() { return UpToDate{}; }

    template <class Case> bool is() const { return std::holds_alternative<Case>(value); }
    template <class Case> const Case *as() const { return std::get_if<Case>(&value); }

    /// True for behind, unsaved, both and noUpstream: the states with an action button.
    bool needsAction() const { return is<Behind>() || is<Unsaved>() || is<Both>() || is<NoUpstream>(); }
    /// True for attention and failed: something went wrong or waits for a person, and the row
    /// shows its sentence in red.
    bool inTrouble() const { return is<Attention>() || is<Failed>(); }
    /// In trouble or needing an action: such a row is listed first.
    bool isUrgent() const { return inTrouble() || needsAction(); }

    /// The report's form: behind(2), unsaved(files: 3, commits: 0), attention("…"), upToDate.
    QString plainText() const;

    bool operator==(const RepoState &) const = default;
};

/// The answer of one status check.
struct LocalStatus {
    RepoState state;
    /// Absent when no branch is checked out, the folder has no commit, or a merge is half done.
    std::optional<QString> branch;
    /// The check was asked to fetch and the fetch failed.
    bool offline = false;

    bool operator==(const LocalStatus &) const = default;
};
