#pragma once

// The answer of every action done to a project on the person's behalf (download, pull, save,
// push, sync), and of the settings sync and the folder backup: it worked, or one sentence to
// show the person unchanged.

#include <QString>

#include <optional>
#include <variant>

struct Outcome {
    /// What kind of failure it was, for callers that act on it; they never search the sentence.
    enum class Kind {
        other,
        /// A push GitHub refused because it holds commits this computer lacks.
        newerOnGitHub,
        /// A file over GitHub's size limit; nothing was committed.
        tooBig,
        /// A merge, rebase, cherry-pick, revert or `am` waits for a person; nothing was committed.
        halfDone,
        /// GitHub refused because the login lacks a permission; signing in again grants it.
        signInAgain,
        /// No branch is checked out; nothing was committed.
        notOnBranch,
        /// The branch must not go to GitHub as it is (GitHub deleted it, or it would stand beside
        /// GitHub's work unrelated); nothing was sent.
        notPublishable,
    };

    /// The failure waits for a person (half-done work, no branch, a branch GitHub cannot take as
    /// it is): the row's status says it
    /// better than a failure would.
    bool waitsForPerson() const {
        const std::optional<Kind> kind = failureKind();
        return kind == Kind::halfDone || kind == Kind::notOnBranch || kind == Kind::notPublishable;
    }

    /// The action did not complete; `text` is shown to the person as it is.
    struct Failure {
        QString text;
        Kind kind = Kind::other;
        bool operator==(const Failure &) const = default;
    };
    /// The action completed, or there was nothing to do. `note` says what it had to leave
    /// as it was (files a save could not take); empty when it did everything.
    struct Success {
        QString note;
        bool operator==(const Success &) const = default;
    };

    using Value = std::variant<Failure, Success>;
    Value value = Success{};

    static Outcome success() { return {Success{}}; }
    /// Completed, but `note` says what was left as it was.
    static Outcome partly(QString note) { return {Success{std::move(note)}}; }
    static Outcome failure(QString text, Kind kind = Kind::other) { return {Failure{std::move(text), kind}}; }

    bool succeeded() const { return std::holds_alternative<Success>(value); }
    /// The failure's sentence; empty for a success.
    QString text() const {
        const Failure *failed = std::get_if<Failure>(&value);
        return failed ? failed->text : QString();
    }
    /// What a success left as it was; empty for a full success and for a failure.
    QString note() const {
        const Success *done = std::get_if<Success>(&value);
        return done ? done->note : QString();
    }
    /// The failure's kind; absent for a success.
    std::optional<Kind> failureKind() const {
        const Failure *failed = std::get_if<Failure>(&value);
        return failed ? std::optional<Kind>(failed->kind) : std::nullopt;
    }

    bool operator==(const Outcome &) const = default;
};
