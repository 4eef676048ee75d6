#pragma once

#include <QString>

/// The outcome of one child process. Plain value; `Shell::run` never fails, it answers one of these.
struct ShellResult {
    /// Exit code; for a child ended by a signal, that signal's number; -1 when it could not start.
    int status = -1;
    QString out;
    QString err;

    bool ok() const { return status == 0; }
    /// `out` without leading and trailing white space and line breaks.
    QString trimmedOut() const { return out.trimmed(); }
    /// One line fit to show a person after a failure: the last line of `err` (or of `out` when
    /// `err` is blank) that starts with "fatal" or "error" in any case, else the last line, else
    /// "Exit code N".
    QString message() const;

    friend bool operator==(const ShellResult &, const ShellResult &) = default;
};
