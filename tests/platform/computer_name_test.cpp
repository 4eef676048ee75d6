/*
 * Tests ComputerName::name, which reads a machine-info file of KEY=value lines and returns
 * PRETTY_HOSTNAME with quotes and backslash escapes undone, or else the host name passed in. Each
 * NameCase row writes its file into the fixture's temporary root.
 */
#include "kit/temp_home.h"
#include "platform/computer_name.h"

namespace {

struct NameCase {
    const char *name;
    const char *machineInfo;
    const char *expected;
};

class ComputerNameFile : public kit::TempHome, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ComputerNameFile, ReadsThePrettyNameElseTheHostName) {
    const NameCase &c = GetParam();
    const auto file = root() / "machine-info";
    kit::writeFile(file, c.machineInfo);
    EXPECT_EQ(ComputerName::name(file, "box"), QString::fromUtf8(c.expected));
}

// A blank pretty name falls back to the host name. The key must match whole, so
// NOT_PRETTY_HOSTNAME does not count, while comment lines and spaces before the key are passed
// over.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComputerNameFile,
    ::testing::Values(NameCase{"DoubleQuoted", "PRETTY_HOSTNAME=\"Ann's Laptop\"\n", "Ann's Laptop"},
                      NameCase{"SingleQuoted", "PRETTY_HOSTNAME='Büro \"PC\"'\n", "Büro \"PC\""},
                      NameCase{"Escaped", "PRETTY_HOSTNAME=Ann\\'s\\ PC\n", "Ann's PC"},
                      NameCase{"EscapedInQuotes", "PRETTY_HOSTNAME=\"say \\\"hi\\\"\"\n", "say \"hi\""},
                      NameCase{"AmongOtherKeys", "# set by hostnamectl\nCHASSIS=laptop\n  PRETTY_HOSTNAME=Studio\n",
                               "Studio"},
                      NameCase{"Blank", "PRETTY_HOSTNAME=\"  \"\n", "box"},
                      NameCase{"Missing", "CHASSIS=laptop\n", "box"},
                      NameCase{"OtherKeyWithTheSameEnd", "NOT_PRETTY_HOSTNAME=x\n", "box"}),
    [](const auto &info) { return std::string(info.param.name); });

// With no file the host name is used, and a blank host name gives no name at all.
TEST_F(ComputerNameFile, NoFileMeansTheHostNameAndNoNamesMeansNone) {
    EXPECT_EQ(ComputerName::name(root() / "absent", "box"), "box");
    EXPECT_EQ(ComputerName::name(root() / "absent", "  "), std::nullopt);
    EXPECT_TRUE(ComputerName::name().has_value()) << "this computer has a host name";
}

} // namespace
