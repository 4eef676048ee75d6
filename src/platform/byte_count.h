#pragma once

// Sizes as a file manager writes them: decimal units (1 KB = 1,000 bytes), no decimals for KB,
// one for MB, two from GB on, trailing zeros dropped ("1.5 MB", "2.15 GB", "Zero KB").

#include <QString>

#include <cstdint>

namespace ByteCount {

/// `bytes` in the file manager's count style.
QString fileText(std::int64_t bytes);

/// A limit in binary units, as limits are set: the largest of bytes, KiB, MiB and GiB in which it
/// is at least 1, with up to four significant digits ("64 KiB", "512 MiB", "2 GiB", "1.5 KiB").
QString limitText(std::int64_t bytes);

} // namespace ByteCount
