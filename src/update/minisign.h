#pragma once

// minisign's key and signature formats, checked in process with libsodium. A release archive
// comes with a .minisig file:
//
//     untrusted comment: <anything>
//     base64("ED" + key id (8 bytes) + Ed25519 signature of BLAKE2b-512(file) (64 bytes))
//     trusted comment: <text>
//     base64(Ed25519 signature of the 64 signature bytes followed by the trusted comment)
//
// and a public key is base64("Ed" + key id + the 32-byte Ed25519 key), the second line of a
// minisign .pub file:
//
//     auto key = Minisign::decodePublicKey(info.value("FoldwrightUpdatePublicKey"));
//     auto signature = Minisign::decodeSignature(sigFileText);
//     if (key && signature && Minisign::verify(*key, *signature, archive) == Minisign::Check::Valid) ...

#include <QByteArray>
#include <QString>

#include <array>
#include <filesystem>
#include <optional>

namespace Minisign {

using KeyId = std::array<unsigned char, 8>;

struct PublicKey {
    KeyId keyId{};
    std::array<unsigned char, 32> key{};

    /// The key id as minisign prints it: the 8 bytes read as a little-endian number, in
    /// upper-case hexadecimal digits without leading zeros.
    QString id() const;

    bool operator==(const PublicKey &) const = default;
};

struct Signature {
    KeyId keyId{};
    /// Of the file's BLAKE2b-512 hash.
    std::array<unsigned char, 64> signature{};
    /// The text after "trusted comment: ", as bytes.
    QByteArray trustedComment;
    /// Of `signature` followed by `trustedComment`.
    std::array<unsigned char, 64> globalSignature{};
};

/// A public key in minisign's base64 form; none unless it decodes to "Ed", a key id and a key.
std::optional<PublicKey> decodePublicKey(const QString &base64);

/// The text of a .minisig file in the prehashed form ("ED"); none when it is malformed or in
/// the legacy form.
std::optional<Signature> decodeSignature(const QByteArray &text);

enum class Check {
    Valid,
    /// Signed with another key.
    OtherKey,
    /// The file is not the one that was signed (or the file cannot be read).
    BadSignature,
    /// The trusted comment is not the one that was signed.
    BadTrustedComment,
};

/// Checks `file` against `signature` with `key`: key id, the file's signature, then the global
/// signature over the trusted comment.
Check verify(const PublicKey &key, const Signature &signature, const std::filesystem::path &file);

} // namespace Minisign
