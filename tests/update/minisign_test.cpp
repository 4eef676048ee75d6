/*
 * Checks Minisign key and signature decoding against fixed texts, and checks verification against
 * keys and signatures that the minisign tool makes in a temp folder. The decoding tests feed text
 * straight to decodePublicKey and decodeSignature. The MinisignVerify fixture makes two key pairs
 * for each test, signs a small release file and runs verify with the first key's public line. Each
 * kind of damage then maps to one Check value.
 */
#include "update/minisign.h"

#include "minisign_kit.h"

#include <QFile>

namespace fs = std::filesystem;

namespace {

// Decodes the signature file as it now stands on disk, so each call sees the latest signing or
// edit.
std::optional<Minisign::Signature> readSignature(const fs::path &path) {
    return Minisign::decodeSignature(QByteArray::fromStdString(kit::readFile(path)));
}

TEST(MinisignKey, IdIsPrintedAsTheToolDoes) {
    const auto key = Minisign::decodePublicKey("RWQ3sj1S3/OY/NExmDyYX5Esbhi+NX/pj+bOw8F5iqc8gipaAW2+Ch3h");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->id(), "FC98F3DF523DB237");
    // Spaces and tabs around the text are ignored: the padded text decodes to the same key.
    EXPECT_EQ(Minisign::decodePublicKey("  RWQ3sj1S3/OY/NExmDyYX5Esbhi+NX/pj+bOw8F5iqc8gipaAW2+Ch3h\t"), key);
    // The tool writes no leading zeros.
    Minisign::PublicKey small;
    // The id is the eight bytes read last to first as hex: 0c 98 f3 df 52 3d b2 37 would give
    // 0C98F3DF523DB237, and the tool drops the leading zero.
    small.keyId = {0x37, 0xb2, 0x3d, 0x52, 0xdf, 0xf3, 0x98, 0x0c};
    EXPECT_EQ(small.id(), "C98F3DF523DB237");
}

TEST(MinisignKey, MalformedKeysAreNone) {
    // Besides empty and non-base64 text, the cases are the key above with extra text appended, the
    // key cut short, and the key with its leading characters changed; each must give none.
    for (const char *text : {"", "not base64!", "RWQ3sj1S3/OY/NExmDyYX5Esbhi+NX/pj+bOw8F5iqc8gipaAW2+Ch3hAA==",
                             "RWQ3sj1S3/OY/NExmDyYX5Esbhi+NX/pj+bOw8F5iqc8gipaAW2+Cg==",
                             // "ED" is a signature's algorithm, not a key's.
                             "RUQ3sj1S3/OY/NExmDyYX5Esbhi+NX/pj+bOw8F5iqc8gipaAW2+Ch3h"})
        EXPECT_FALSE(Minisign::decodePublicKey(text)) << text;
}

const QByteArray goodSignature =
    "untrusted comment: signature from minisign secret key\n"
    "RUQ3sj1S3/OY/N8VRcTLJ6ZMmIAWYsMayt6Bc359nmjoBLiFdVsxjtqoUM0VDe09VHg0GWCBw6ESGkI9ZFLLQOQ9tKvVJpxLZAI=\n"
    "trusted comment: version:2.0\n"
    "o/E2xxY94wwM4hwYBTR0nBNW2d8P6Lc51YTDCRkiiRy2feCdg8VfRU7wLkCTkNgd4a5hEEHah/L6re0d19FcBQ==\n";

TEST(MinisignSignature, DecodesTheFourLines) {
    const auto signature = Minisign::decodeSignature(goodSignature);
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->trustedComment, "version:2.0");
    EXPECT_EQ(signature->keyId,
              Minisign::decodePublicKey("RWQ3sj1S3/OY/NExmDyYX5Esbhi+NX/pj+bOw8F5iqc8gipaAW2+Ch3h")->keyId);
    // Windows line ends and a missing final line break are both accepted.
    QByteArray crlf = goodSignature;
    crlf.replace("\n", "\r\n");
    EXPECT_TRUE(Minisign::decodeSignature(crlf));
    EXPECT_TRUE(Minisign::decodeSignature(goodSignature.chopped(1))) << "without the last line break";
}

TEST(MinisignSignature, MalformedOrLegacyIsNone) {
    QList<QByteArray> lines = goodSignature.split('\n');
    // Copies the good signature with one line swapped, so each case below has exactly one fault.
    const auto with = [&lines](int index, const QByteArray &line) {
        QList<QByteArray> changed = lines;
        changed[index] = line;
        return changed.join('\n');
    };
    // The legacy form signs the whole file rather than its hash.
    QByteArray legacy = QByteArray::fromBase64(lines[1]);
    legacy[1] = 'd';
    // The cases are empty text, the first or third line without its expected prefix, the legacy
    // algorithm, the second or fourth line cut to 20 characters, a fourth line that is not base64,
    // and a fifth line after the four.
    for (const QByteArray &text : {QByteArray(), with(0, "comment: x"), with(2, "comment: version:2.0"),
                                   with(1, legacy.toBase64()), with(1, lines[1].left(20)), with(3, lines[3].left(20)),
                                   with(3, "not base64!"), goodSignature + "extra line\n"})
        EXPECT_FALSE(Minisign::decodeSignature(text)) << text.toStdString();
}

class MinisignVerify : public kit::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // Each key pair gets its own folder, because make always writes key.pub and key.sec by
        // those names.
        key = kit::MinisignKey::make(root() / "ours");
        other = kit::MinisignKey::make(root() / "other");
        file = root() / "release.tar.gz";
        signature = root() / "release.tar.gz.minisig";
        kit::writeFile(file, "the release\n");
    }
    Minisign::Check check(const fs::path &signature) const {
        const auto decoded = readSignature(signature);
        EXPECT_TRUE(decoded);
        // Always verifies with our key's public line, so a signature made by the other key reads
        // as OtherKey.
        return Minisign::verify(*Minisign::decodePublicKey(key.base64), *decoded, file);
    }

    kit::MinisignKey key, other;
    fs::path file, signature;
};

TEST_F(MinisignVerify, ChecksKeyFileAndTrustedComment) {
    // Given signatures made by the minisign tool, we expect each kind of damage found.
    key.sign(file, signature, "version:2.0");
    EXPECT_EQ(Minisign::decodePublicKey(key.base64)->id(), key.id);
    EXPECT_EQ(check(signature), Minisign::Check::Valid);
    EXPECT_EQ(readSignature(signature)->trustedComment, "version:2.0");

    // Only the comment line changes, so the global signature no longer matches the trusted
    // comment.
    kit::replaceTrustedComment(signature, "version:3.0");
    EXPECT_EQ(check(signature), Minisign::Check::BadTrustedComment);

    // Each sign overwrites the same signature file, so the steps below build on one another.
    other.sign(file, signature, "version:2.0");
    EXPECT_EQ(check(signature), Minisign::Check::OtherKey);

    // Re-signed with our key first, so only the changed file contents can make the check fail.
    key.sign(file, signature, "version:2.0");
    kit::writeFile(file, "the release, changed\n");
    EXPECT_EQ(check(signature), Minisign::Check::BadSignature);

    fs::remove(file);
    EXPECT_EQ(check(signature), Minisign::Check::BadSignature) << "a file that cannot be read";
}

} // namespace
