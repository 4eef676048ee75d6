#pragma once

#include <QString>

#include <string>

/// The outcome of one child process. Plain value; `Shell::run` never fails, it answers one of these.
struct ShellResult {
    /// Exit code; for a child ended by a signal, that signal's number; -1 when it could not start.
    int status = -1;
    /// Standard output as UTF-8 text (an invalid byte shows as U+FFFD).
    QString out;
    QString err;
    /// Standard output exactly as written: paths listed with -z are read from here, never from `out`.
    std::string outBytes{};
    /// The child ran past its time-out and was stopped.
    bool timedOut = false;

    bool ok() const { return status == 0; }
    /// `out` without leading and trailing white space and line breaks.
    QString trimmedOut() const { return out.trimmed(); }
    /// One line fit to show a person after a failure: the last line of `err` (or of `out` when
    /// `err` is blank) that starts with "fatal" or "error" in any case, else the last line, else
    /// "Exit code N". After a time-out, `stoppedText` whatever the child wrote: its last words
    /// (or the signal's number) would not say why it ended.
    QString message() const;

    /// What `message` says after a time-out; callers that know the program say more.
    static QString stoppedText();

    friend bool operator==(const ShellResult &, const ShellResult &) = default;
};
