/*
 * Decodes minisign public keys and .minisig signature files into fixed-size byte arrays, and
 * checks a file against them with libsodium. `decodePublicKey` and `decodeSignature` each reject
 * input whose base64 is not strict, or whose decoded length and two-byte algorithm prefix do not
 * match. `verify` compares key ids first, then hashes the file with BLAKE2b-512 in 64 KiB pieces
 * and checks the Ed25519 signature over that hash, and last checks the global signature over the
 * signature bytes followed by the trusted comment. A wrong key is therefore reported before any
 * file is read, and the trusted comment is judged only after the file has passed.
 */
#include "update/minisign.h"

#include "platform/byte_text.h"

#include <QFile>
#include <QList>

#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace Minisign {
namespace {

const QByteArray untrustedPrefix = "untrusted comment: ";
const QByteArray trustedPrefix = "trusted comment: ";
/// The public key's algorithm, and the signature's in its prehashed form.
const QByteArray keyAlgorithm = "Ed";
const QByteArray prehashedAlgorithm = "ED";

std::optional<QByteArray> strictBase64(const QByteArray &text) {
    // AbortOnBase64DecodingErrors makes an invalid character a failure instead of skipping it, so
    // stray text cannot quietly change the decoded bytes.
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return decoded.decoded;
}

// Copies exactly N bytes starting at `at`, and callers check the length first. For a 42-byte key
// this takes the id from offsets 2 to 9 and the key from offsets 10 to 41.
template <std::size_t N> void copyInto(std::array<unsigned char, N> &into, const QByteArray &from, qsizetype at) {
    std::copy_n(reinterpret_cast<const unsigned char *>(from.constData()) + at, N, into.begin());
}

/// BLAKE2b-512 of the file, read in pieces; none when it cannot be read.
std::optional<std::array<unsigned char, crypto_generichash_BYTES_MAX>> fileHash(const std::filesystem::path &path) {
    QFile file(ByteText::fromPath(path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    crypto_generichash_state state;
    // An unkeyed hash with the full 64-byte output, which is the BLAKE2b-512 the prehashed format
    // signs.
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    const auto buffer = std::make_unique<unsigned char[]>(1 << 16);
    for (;;) {
        const qint64 n = file.read(reinterpret_cast<char *>(buffer.get()), 1 << 16);
        // A read error partway through gives no hash, and `verify` reports that as a bad
        // signature.
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        crypto_generichash_update(&state, buffer.get(), static_cast<unsigned long long>(n));
    }
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash_final(&state, hash.data(), hash.size());
    return hash;
}

} // namespace

QString PublicKey::id() const {
    std::uint64_t value = 0;
    // Walks the bytes from last to first, so the last byte ends up most significant. For example,
    // bytes 01 00 00 00 00 00 00 00 give 1, printed as "1".
    for (std::size_t i = keyId.size(); i-- > 0;)
        value = (value << 8) | keyId[i];
    return QString::number(value, 16).toUpper();
}

std::optional<PublicKey> decodePublicKey(const QString &base64) {
    const auto bytes = strictBase64(base64.trimmed().toLatin1());
    // 2 + 8 + 32 = 42 bytes: the "Ed" prefix, the key id and the Ed25519 key. Any other length
    // fails.
    if (!bytes || bytes->size() != 2 + 8 + 32 || !bytes->startsWith(keyAlgorithm)) return std::nullopt;
    PublicKey key;
    copyInto(key.keyId, *bytes, 2);
    copyInto(key.key, *bytes, 10);
    return key;
}

std::optional<Signature> decodeSignature(const QByteArray &text) {
    QList<QByteArray> lines = text.split('\n');
    // A CR before each LF is dropped before prefixes are compared, so CR LF files decode the same.
    for (QByteArray &line : lines)
        if (line.endsWith('\r')) line.chop(1);
    // Four lines, and at most an empty one after the last line break.
    if (lines.size() == 5 && lines[4].isEmpty()) lines.removeLast();
    // The untrusted comment only has to carry its prefix; its text is never read.
    if (lines.size() != 4 || !lines[0].startsWith(untrustedPrefix) || !lines[2].startsWith(trustedPrefix))
        return std::nullopt;
    const auto signature = strictBase64(lines[1]);
    const auto global = strictBase64(lines[3]);
    // 2 + 8 + 64 = 74 bytes starting with "ED". startsWith is case-sensitive, so the legacy "Ed"
    // form fails here.
    if (!signature || signature->size() != 2 + 8 + 64 || !signature->startsWith(prehashedAlgorithm))
        return std::nullopt;
    if (!global || global->size() != 64) return std::nullopt;
    Signature decoded;
    copyInto(decoded.keyId, *signature, 2);
    copyInto(decoded.signature, *signature, 10);
    // Everything after the prefix is kept byte for byte, trailing blanks included, because the
    // global signature covers exactly these bytes.
    decoded.trustedComment = lines[2].mid(trustedPrefix.size());
    copyInto(decoded.globalSignature, *global, 0);
    return decoded;
}

Check verify(const PublicKey &key, const Signature &signature, const std::filesystem::path &file) {
    // libsodium must be initialised before its functions are used; if that fails, the result is a
    // bad signature, never Valid.
    if (sodium_init() < 0) return Check::BadSignature;
    // Compared before hashing, so a signature made with another key never costs a file read.
    if (signature.keyId != key.keyId) return Check::OtherKey;
    const auto hash = fileHash(file);
    if (!hash ||
        crypto_sign_verify_detached(signature.signature.data(), hash->data(), hash->size(), key.key.data()) != 0)
        return Check::BadSignature;
    // Rebuilds the globally signed message: the 64 file-signature bytes followed by the trusted
    // comment.
    QByteArray signedComment(reinterpret_cast<const char *>(signature.signature.data()),
                             static_cast<qsizetype>(signature.signature.size()));
    signedComment += signature.trustedComment;
    if (crypto_sign_verify_detached(signature.globalSignature.data(),
                                    reinterpret_cast<const unsigned char *>(signedComment.constData()),
                                    static_cast<unsigned long long>(signedComment.size()), key.key.data()) != 0)
        return Check::BadTrustedComment;
    return Check::Valid;
}

} // namespace Minisign
