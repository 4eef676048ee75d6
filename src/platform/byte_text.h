#pragma once

// File names and environment values are bytes on Linux, and not every one of them is UTF-8.
// Where such bytes must travel inside a QString (a path, an argument list, an environment map),
// they go through this one pair: valid UTF-8 becomes its characters, and each byte that is not
// part of valid UTF-8 becomes one of the lone surrogates U+DC80 to U+DCFF, which no UTF-8 text
// can produce. `toBytes` reverses it exactly, so the child receives the very bytes we were given.
// Every path becomes text, and text a path, through `fromPath` and `toPath`, never another way.
//
//     const QString arg = ByteText::fromPath(folder);   // "\xff" stays "\xff"
//     ...
//     const std::filesystem::path back = ByteText::toPath(arg);   // == folder
//
// Text meant for a person is decoded with QString::fromUtf8 instead (invalid bytes show as
// U+FFFD); paths read from git with -z are kept as std::string and never pass through here.

#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

namespace ByteText {

/// `bytes` as text, every byte kept: see above.
QString fromBytes(std::string_view bytes);

/// The bytes `fromBytes` was given; ordinary text comes out as UTF-8.
std::string toBytes(const QString &text);

/// `fromBytes` of the path's bytes.
QString fromPath(const std::filesystem::path &path);

/// The path whose bytes are `toBytes(text)`.
std::filesystem::path toPath(const QString &text);

} // namespace ByteText
