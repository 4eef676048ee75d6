#pragma once

#include <QString>

namespace ErrorText {

/// Why a file or folder could not be used, in a few plain lower-case words ("permission
/// denied", "the disk is full"), for the end of a sentence.
QString plain(int errorNumber);

} // namespace ErrorText
