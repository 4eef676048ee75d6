#include "platform/byte_text.h"

#include <gtest/gtest.h>

namespace {

struct BytesCase {
    const char *name;
    std::string bytes;
    /// Whether the bytes are UTF-8, so the text is their plain decoding.
    bool utf8;
};

class ByteTextRoundTrip : public ::testing::TestWithParam<BytesCase> {};

TEST_P(ByteTextRoundTrip, GivesBackTheVeryBytes) {
    const QString text = ByteText::fromBytes(GetParam().bytes);
    EXPECT_EQ(ByteText::toBytes(text), GetParam().bytes);
    if (GetParam().utf8) {
        EXPECT_EQ(text, QString::fromUtf8(GetParam().bytes));
    }
    // A path the same way: the folder named by these bytes is the one named again.
    const std::filesystem::path path = "/home/a/" + GetParam().bytes;
    EXPECT_EQ(ByteText::fromPath(path), "/home/a/" + text);
    EXPECT_EQ(ByteText::toPath(ByteText::fromPath(path)).native(), path.native());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ByteTextRoundTrip,
    ::testing::Values(BytesCase{"Empty", "", true}, BytesCase{"Ascii", "/home/a b/c.txt", true},
                      BytesCase{"TwoThreeAndFourByteCharacters", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true},
                      BytesCase{"LoneHighBytes", "\xff\xfe\x80", false}, BytesCase{"Overlong", "\xc0\xaf", false},
                      BytesCase{"EncodedSurrogate", "\xed\xa0\x80", false},
                      BytesCase{"PastUnicode", "\xf4\x90\x80\x80", false}, BytesCase{"CutShort", "ab\xe2\x82", false},
                      BytesCase{"Mixed", "\xc3\xa9\xff\xc3\xa9", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ByteText, OnlyTheBadBytesAreEscaped) {
    const QString text = ByteText::fromBytes("a\xffz");
    ASSERT_EQ(text.size(), 3);
    EXPECT_EQ(text[0], u'a');
    EXPECT_EQ(text[1].unicode(), 0xDCFF);
    EXPECT_EQ(text[2], u'z');
    // A lone surrogate that no decoding made is written as the replacement character.
    EXPECT_EQ(ByteText::toBytes(QString(QChar(0xD800))), "\xef\xbf\xbd");
}

} // namespace
