#pragma once

// The one way a value goes into a command line that a POSIX shell (sh, bash, zsh) will read.

#include <QString>

namespace ShellQuote {

/// `text` between double quotes, with the four characters that stay special there (`"`, `\`,
/// `$` and the backquote) escaped by a backslash: the shell reads it back as exactly `text`,
/// one word, with nothing expanded. A text without those characters appears unchanged.
QString doubleQuoted(const QString &text);

} // namespace ShellQuote
