#pragma once

#include <QString>

namespace PlainText {

/// A text in double quotation marks, with a backslash before `"` and `\`, and line breaks, tabs
/// and carriage returns written as \n, \t and \r. The form the status report prints.
QString quoted(const QString &text);

/// `text` with every control character (line breaks and escape included) replaced by U+FFFD, so
/// that text from outside shows and prints as one plain line that cannot steer a terminal.
QString printable(const QString &text);

} // namespace PlainText
