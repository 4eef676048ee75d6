/*
 * Converts between raw bytes and QString without losing a byte. `fromBytes` decodes each valid
 * UTF-8 sequence to UTF-16 and maps every other byte b to the code unit 0xDC00 + b. `toBytes`
 * re-encodes characters as UTF-8 and turns those code units back into their single bytes.
 * `validSequence` and `appendUtf8` are the decoding and encoding halves; `fromPath` and `toPath`
 * apply the pair to a path's native bytes.
 */
#include "platform/byte_text.h"

namespace ByteText {
namespace {

// A byte below 0x80 always decodes as ASCII, so only bytes 0x80 to 0xFF are ever escaped, landing
// in 0xDC80 to 0xDCFF, the range `toBytes` checks.
constexpr char16_t escapeBase = 0xDC00;

/// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there starts none.
size_t validSequence(std::string_view bytes, size_t at, char32_t &code) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    size_t length = 0;
    char32_t min = 0;
    // Lead bytes 110xxxxx, 1110xxxx and 11110xxx give lengths 2 to 4; a continuation byte
    // (10xxxxxx) or 0xF8 and above starts nothing.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input is invalid, so its bytes are escaped one by one.
    if (at + length > bytes.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not UTF-8.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

void appendUtf8(std::string &out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

QString fromBytes(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (size_t at = 0; at < bytes.size();) {
        char32_t code = 0;
        const size_t length = validSequence(bytes, at, code);
        if (length == 0) {
            // Only the byte at `at` is escaped and the scan moves one byte on, so each
            // continuation byte of a broken sequence gets its own escape.
            text += QChar(static_cast<char16_t>(escapeBase + static_cast<unsigned char>(bytes[at])));
            ++at;
            continue;
        }
        // Characters above U+FFFF take a surrogate pair: U+1F600 becomes D83D DE00.
        if (code < 0x10000) {
            text += QChar(static_cast<char16_t>(code));
        } else {
            text += QChar(QChar::highSurrogate(code));
            text += QChar(QChar::lowSurrogate(code));
        }
        at += length;
    }
    return text;
}

std::string toBytes(const QString &text) {
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // A complete pair is tested first, so a real supplementary character is encoded as four
        // UTF-8 bytes.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else if (unit >= escapeBase + 0x80 && unit <= escapeBase + 0xFF) {
            out += static_cast<char>(unit - escapeBase);
        } else if (QChar::isSurrogate(unit)) {
            // Other lone surrogates, 0xDC00 to 0xDC7F among them, are written as U+FFFD, the bytes
            // EF BF BD.
            appendUtf8(out, 0xFFFD); // a lone surrogate no decoding made
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

// On POSIX `native()` is the std::string of the path's bytes as stored.
QString fromPath(const std::filesystem::path &path) { return fromBytes(path.native()); }

std::filesystem::path toPath(const QString &text) { return std::filesystem::path(toBytes(text)); }

} // namespace ByteText
