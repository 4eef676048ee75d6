#pragma once

#include <QString>

namespace PlainText {

/// `text` with every character that could break the line, steer the terminal or hide from the
/// eye written out, and the backslash doubled, so that what is printed reads back as exactly one
/// text: line breaks, tabs and carriage returns as \n, \t and \r; other control characters as \x
/// and two hex digits (ESC is \x1b); invisible format characters (direction overrides, zero-width
/// spaces, tag characters), line and paragraph separators and broken surrogates as \u and four,
/// or \U and eight, hex digits. A zero-width joiner that joins an emoji sequence stays. Other
/// characters stay as they are.
QString escaped(const QString &text);

/// A text in double quotation marks, written out as `escaped` writes it, with a backslash before
/// `"` as well. The form the status report prints.
QString quoted(const QString &text);

/// `escaped` of `text`, made exactly `width` UTF-16 code units long: cut before the first
/// character (a letter with its marks, an emoji, an escape) that would not fit whole, then
/// filled with blanks on the right.
QString column(const QString &text, qsizetype width);

/// `text` with every control character (line breaks and escape included) replaced by U+FFFD, so
/// that text from outside shows and prints as one plain line that cannot steer a terminal.
QString printable(const QString &text);

} // namespace PlainText
