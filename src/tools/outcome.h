#pragma once

// The answer of every action done to a project on the person's behalf (download, pull, save,
// push, sync), and of the settings sync and the folder backup: it worked, or one sentence to
// show the person unchanged.

#include <QString>

#include <variant>

struct Outcome {
    /// The action did not complete; `text` is shown to the person as it is.
    struct Failure {
        QString text;
        bool operator==(const Failure &) const = default;
    };
    /// The action completed, or there was nothing to do.
    struct Success {
        bool operator==(const Success &) const = default;
    };

    using Value = std::variant<Failure, Success>;
    Value value = Success{};

    static Outcome success() { return {Success{}}; }
    static Outcome failure(QString text) { return {Failure{std::move(text)}}; }

    bool succeeded() const { return std::holds_alternative<Success>(value); }
    /// The failure's sentence; empty for a success.
    QString text() const {
        const Failure *failed = std::get_if<Failure>(&value);
        return failed ? failed->text : QString();
    }

    bool operator==(const Outcome &) const = default;
};
