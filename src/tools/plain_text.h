#pragma once

#include <QString>

namespace PlainText {

/// `text` with every control character written out, so that it stays on one line and sends the
/// terminal nothing: line breaks, tabs and carriage returns as \n, \t and \r, any other as \x
/// and two hex digits (ESC is \x1b). Other characters stay as they are.
QString escaped(const QString &text);

/// A text in double quotation marks, with a backslash before `"` and `\`, and control characters
/// written out as `escaped` writes them. The form the status report prints.
QString quoted(const QString &text);

/// `text` with every control character (line breaks and escape included) replaced by U+FFFD, so
/// that text from outside shows and prints as one plain line that cannot steer a terminal.
QString printable(const QString &text);

} // namespace PlainText
