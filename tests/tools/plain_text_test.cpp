#include "tools/plain_text.h"

#include <gtest/gtest.h>

namespace {

struct EscapeCase {
    const char *name;
    QString text;
    QString escaped;
    QString quoted;
};

class PlainTextEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(PlainTextEscape, WritesControlCharactersOutAndLeavesTheRest) {
    const EscapeCase &c = GetParam();
    EXPECT_EQ(PlainText::escaped(c.text), c.escaped);
    EXPECT_EQ(PlainText::quoted(c.text), c.quoted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlainTextEscape,
    ::testing::Values(EscapeCase{"Plain", "Client site", "Client site", "\"Client site\""},
                      EscapeCase{"LineBreaks", "a\nb\r\n", "a\\nb\\r\\n", "\"a\\nb\\r\\n\""},
                      EscapeCase{"Tab", "tab\there", "tab\\there", "\"tab\\there\""},
                      EscapeCase{"Escape", "\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m", "\"\\x1b[31mred\\x1b[0m\""},
                      EscapeCase{"BellDeleteAndC1", QString("a\x07") + QChar(0x7f) + QChar(0x9b), "a\\x07\\x7f\\x9b",
                                 "\"a\\x07\\x7f\\x9b\""},
                      EscapeCase{"QuotesAndBackslashes", "say \"hi\" \\o/", "say \"hi\" \\o/",
                                 "\"say \\\"hi\\\" \\\\o/\""},
                      EscapeCase{"Unicode", QString::fromUtf8("Café › ünï"), QString::fromUtf8("Café › ünï"),
                                 QString::fromUtf8("\"Café › ünï\"")}),
    [](const ::testing::TestParamInfo<EscapeCase> &info) { return std::string(info.param.name); });

} // namespace
