/*
 * Checks the autostart entry. execValue turns a program path into an Exec value or refuses it.
 * enable, disable and isEnabled then write, remove and read that file under the temporary home.
 */
#include "kit/temp_home.h"
#include "platform/login_item.h"

namespace {

struct ExecCase {
    const char *name;
    const char *program;
    const char *exec; // nullptr: refused
};

class ExecLine : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExecLine, QuotesAndEscapesByTheDesktopEntryRules) {
    const ExecCase &c = GetParam();
    const auto value = LoginItem::execValue(QString::fromUtf8(c.program));
    if (c.exec)
        EXPECT_EQ(value, QString::fromUtf8(c.exec));
    else
        EXPECT_EQ(value, std::nullopt);
}

// A blank, a quote or a semicolon makes the whole path quoted. A percent sign is doubled, because
// % starts a field code in an Exec value. A relative program, a line break or a carriage return
// gives no value at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExecLine,
    ::testing::Values(ExecCase{"Plain", "/opt/Foldwright.app/bin/foldwright", "/opt/Foldwright.app/bin/foldwright"},
                      ExecCase{"Blank", "/home/ann/My Apps/foldwright", "\"/home/ann/My Apps/foldwright\""},
                      ExecCase{"Percent", "/home/ann/100%/foldwright", "/home/ann/100%%/foldwright"},
                      ExecCase{"Quote", "/home/ann/it's/foldwright", "\"/home/ann/it's/foldwright\""},
                      // Inside quotes: \" \$ \\ \`, then every backslash doubled for the string value.
                      ExecCase{"ShellCharacters", "/x/a\"b$c\\d`e", "\"/x/a\\\\\"b\\\\$c\\\\\\\\d\\\\`e\""},
                      ExecCase{"Semicolon", "/x/a;rm -rf ~", "\"/x/a;rm -rf ~\""},
                      ExecCase{"Relative", "foldwright", nullptr}, ExecCase{"LineBreak", "/x/a\nb", nullptr},
                      ExecCase{"CarriageReturn", "/x/a\rb", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

class LoginItem_ : public kit::TempHome {};

// file() follows the temporary home, so each test writes its own autostart folder. The path with a
// blank comes out quoted, just as execValue quotes it.
TEST_F(LoginItem_, EnableWritesTheAutostartEntryAndDisableRemovesIt) {
    const auto file = home() / ".config/autostart/foldwright.desktop";
    EXPECT_EQ(LoginItem::file(), file);
    EXPECT_FALSE(LoginItem::isEnabled());

    EXPECT_EQ(LoginItem::enable(QString("/opt/My Apps/Foldwright.app/bin/foldwright")), std::nullopt);
    EXPECT_TRUE(LoginItem::isEnabled());
    const std::string text = kit::readFile(file);
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(text.find("\nExec=\"/opt/My Apps/Foldwright.app/bin/foldwright\"\n"), std::string::npos) << text;

    EXPECT_EQ(LoginItem::disable(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(LoginItem::isEnabled());
    EXPECT_EQ(LoginItem::disable(), std::nullopt) << "nothing to remove is no failure";
}

TEST_F(LoginItem_, AHiddenEntryIsOff) {
    // Hidden=true, even with spaces around =, turns the entry off; Hidden=false leaves it on.
    kit::writeFile(LoginItem::file(), "[Desktop Entry]\nType=Application\nExec=/x\nHidden = true\n");
    EXPECT_FALSE(LoginItem::isEnabled());
    kit::writeFile(LoginItem::file(), "[Desktop Entry]\nType=Application\nExec=/x\nHidden=false\n");
    EXPECT_TRUE(LoginItem::isEnabled());
}

TEST_F(LoginItem_, FailuresAreReasons) {
    EXPECT_TRUE(LoginItem::enable(std::nullopt).has_value());
    EXPECT_TRUE(LoginItem::enable(QString("/x/a\nb")).has_value());
    // A plain file where the autostart folder belongs makes the write fail. That failure must come
    // back as a non-empty reason and leave the item off.
    kit::writeFile(home() / ".config/autostart", "a file where the folder belongs");
    const auto reason = LoginItem::enable(QString("/opt/Foldwright.app/bin/foldwright"));
    ASSERT_TRUE(reason.has_value());
    EXPECT_FALSE(reason->isEmpty());
    EXPECT_FALSE(LoginItem::isEnabled());
}

} // namespace
