/*
 * Checks, through a fake desktop that stands in as Desktop::current() while it lives, that only
 * https addresses with a host are opened, and that once the fake is gone every call reaches an
 * inert desktop instead.
 */
#include "kit/fake_desktop.h"

#include <gtest/gtest.h>

TEST(Desktop, OpensOnlyHttpsAddressesWithAHost) {
    kit::FakeDesktop fake;
    ASSERT_EQ(&Desktop::current(), &fake);
    for (const char *good : {"https://github.com/login/device", "HTTPS://github.com/acme"})
        EXPECT_TRUE(Desktop::current().openAddress(QUrl(QString::fromLatin1(good)))) << good;
    for (const char *bad : {"http://github.com", "file:///etc/passwd", "javascript:alert(1)", "https:///x",
                            "ftp://example.com", "/usr/bin/xterm", ""})
        EXPECT_FALSE(Desktop::current().openAddress(QUrl(QString::fromLatin1(bad)))) << bad;
    // Two good addresses were accepted, so a size of two means none of the seven refused ones got
    // through to the fake.
    ASSERT_EQ(fake.opened.size(), 2u) << "a refused address never reaches the desktop";
    EXPECT_EQ(fake.opened[0], QUrl("https://github.com/login/device"));
}

TEST(Desktop, WithoutAnInstalledDesktopNothingHappens) {
    {
        kit::FakeDesktop fake;
        fake.pickAnswer = std::filesystem::path("/somewhere");
    }
    Desktop &inert = Desktop::current();
    EXPECT_EQ(inert.pickFolder({}), std::nullopt);
    inert.copyText("x");
    inert.quit();
    EXPECT_TRUE(inert.openAddress(QUrl("https://github.com")));
}
