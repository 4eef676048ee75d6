#pragma once

#include <QString>

namespace PlainText {

/// A text in double quotation marks, with a backslash before `"` and `\`, and line breaks, tabs
/// and carriage returns written as \n, \t and \r. The form the status report prints.
QString quoted(const QString &text);

} // namespace PlainText
