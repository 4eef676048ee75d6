#pragma once

// What one sign-in run's `gh` has printed so far, standard output and standard error together in
// the order they arrived, and whether its one-time code has been handed out.

#include <QString>

#include <mutex>
#include <optional>

class OutputBuffer {
public:
    /// Adds `text` and looks through everything received so far, so a code split over two pieces
    /// is still found. Answers the code the first time one shows up; never a second one.
    std::optional<QString> append(const QString &text);

    /// The last line that is not empty, as printed (spaces kept); "" when there is none.
    QString lastLine() const;

private:
    mutable std::mutex lock_;
    QString buffer_;
    bool sentCode_ = false;
};
