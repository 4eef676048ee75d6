#pragma once

// Sizes as a file manager writes them: decimal units (1 KB = 1,000 bytes), no decimals for KB,
// one for MB, two from GB on, trailing zeros dropped ("1.5 MB", "2.15 GB", "Zero KB").

#include <QString>

#include <cstdint>

namespace ByteCount {

/// `bytes` in the file manager's count style.
QString fileText(std::int64_t bytes);

} // namespace ByteCount
