/*
 * Tests the PlainText helpers that make arbitrary names fit for one terminal line. escaped() must
 * write control and C1 codes, invisible or direction-changing characters, broken surrogates and
 * backslashes as escape sequences, while leaving letters, marks and emoji sequences alone.
 * quoted() gives the same text inside double quotes and also escapes the quotes. column() pads or
 * cuts a text to an exact width in UTF-16 units, cutting only between whole characters, and
 * measures the text after escaping. Both tables name each generated test after its case's name
 * field.
 */
#include "tools/plain_text.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One row: the raw text, and the exact output expected from escaped() and from quoted().
struct EscapeCase {
    const char *name;
    QString text;
    QString escaped;
    QString quoted;
};

class PlainTextEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(PlainTextEscape, WritesOutWhatBreaksHidesOrSteersAndLeavesTheRest) {
    const EscapeCase &c = GetParam();
    EXPECT_EQ(PlainText::escaped(c.text), c.escaped);
    EXPECT_EQ(PlainText::quoted(c.text), c.quoted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlainTextEscape,
    ::testing::Values(
        EscapeCase{"Plain", "Client site", "Client site", "\"Client site\""},
        EscapeCase{"LineBreaks", "a\nb\r\n", "a\\nb\\r\\n", "\"a\\nb\\r\\n\""},
        EscapeCase{"Tab", "tab\there", "tab\\there", "\"tab\\there\""},
        EscapeCase{"Escape", "\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m", "\"\\x1b[31mred\\x1b[0m\""},
        EscapeCase{"BellDeleteAndC1", QString("a\x07") + QChar(0x7f) + QChar(0x9b), "a\\x07\\x7f\\x9b",
                   "\"a\\x07\\x7f\\x9b\""},
        EscapeCase{"QuotesAndBackslashes", "say \"hi\" \\o/", "say \"hi\" \\\\o/", "\"say \\\"hi\\\" \\\\o/\""},
        // A backslash and an n in a name must not read as a line break.
        EscapeCase{"BackslashNIsNotALineBreak", "a\\nb", "a\\\\nb", "\"a\\\\nb\""},
        EscapeCase{"RightToLeftOverride", u"invoice\u202Etxt.exe"_s, "invoice\\u202etxt.exe",
                   "\"invoice\\u202etxt.exe\""},
        EscapeCase{"LineAndParagraphSeparators", u"a\u2028b\u2029c"_s, "a\\u2028b\\u2029c", "\"a\\u2028b\\u2029c\""},
        EscapeCase{"ZeroWidthSoftHyphenAndByteOrderMark", u"pay\u200Bpal\u00AD\uFEFF"_s, "pay\\u200bpal\\xad\\ufeff",
                   "\"pay\\u200bpal\\xad\\ufeff\""},
        EscapeCase{"IsolatesAndMarks", u"\u2066a\u2069\u200E\u061C"_s, "\\u2066a\\u2069\\u200e\\u061c",
                   "\"\\u2066a\\u2069\\u200e\\u061c\""},
        EscapeCase{"TagCharacters", u"hi\U000E0041\U000E007F"_s, "hi\\U000e0041\\U000e007f",
                   "\"hi\\U000e0041\\U000e007f\""},
        EscapeCase{"BrokenSurrogates", QString(u"a"_s) + QChar(0xd83d) + u"b"_s + QChar(0xde00), "a\\ud83db\\ude00",
                   "\"a\\ud83db\\ude00\""},
        EscapeCase{"JoinerBetweenLetters", u"pa\u200Dy"_s, "pa\\u200dy", "\"pa\\u200dy\""},
        EscapeCase{"EmojiSequencesStay",
                   u"\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F3F3\uFE0F\u200D\U0001F308"_s,
                   u"\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F3F3\uFE0F\u200D\U0001F308"_s,
                   u"\"\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F3F3\uFE0F\u200D\U0001F308\""_s},
        EscapeCase{"Unicode", QString::fromUtf8("Café › ünï"), QString::fromUtf8("Café › ünï"),
                   QString::fromUtf8("\"Café › ünï\"")}),
    [](const ::testing::TestParamInfo<EscapeCase> &info) { return std::string(info.param.name); });

// One row: the input text, and the exact ten-unit column expected from it.
struct ColumnCase {
    const char *name;
    QString text;
    QString column;
};

class PlainTextColumn : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(PlainTextColumn, IsExactlyTenUnitsAndCutOnlyBetweenCharacters) {
    const ColumnCase &c = GetParam();
    // The width 10 counts UTF-16 code units, as QString::size() does, not characters or screen
    // cells.
    const QString column = PlainText::column(c.text, 10);
    EXPECT_EQ(column, c.column);
    EXPECT_EQ(column.size(), 10);
    // No input contains ?, so any ? in the UTF-8 form can only come from a character that was
    // split.
    EXPECT_FALSE(column.toUtf8().contains('?')) << "a cut character prints as ?";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlainTextColumn,
    ::testing::Values(ColumnCase{"Filled", "web", "web       "}, ColumnCase{"Exact", "0123456789", "0123456789"},
                      ColumnCase{"Cut", "0123456789abc", "0123456789"},
                      ColumnCase{"EmojiAcrossTheLastUnit", u"012345678\U0001F600"_s, "012345678 "},
                      ColumnCase{"EmojiThatFits", u"01234567\U0001F600x"_s, u"01234567\U0001F600"_s},
                      ColumnCase{"JoinedEmojiAreOneCharacter", u"abc\U0001F468\u200D\U0001F469\u200D\U0001F467"_s,
                                 "abc       "},
                      ColumnCase{"LetterWithItsMark", u"012345678e\u0301"_s, "012345678 "},
                      ColumnCase{"EscapeIsNotCut", u"0123456\u202E"_s, "0123456   "},
                      ColumnCase{"EscapeThatFits", "012345\x1b", "012345\\x1b"}),
    [](const ::testing::TestParamInfo<ColumnCase> &info) { return std::string(info.param.name); });

} // namespace
