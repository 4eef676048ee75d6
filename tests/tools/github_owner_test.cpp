/*
 * Checks that the owner setting only ever yields a valid login. setOwner refuses malformed values
 * and leaves the stored one alone. org() treats a malformed stored value as no owner. An absent
 * value and an empty value both clear the setting.
 */
#include "kit/temp_home.h"
#include "platform/defaults.h"
#include "tools/github_owner.h"

class Owner : public kit::TempHome {};

TEST_F(Owner, OnlyRealLoginsAreStoredOrRead) {
    EXPECT_EQ(GitHub::org(), "");
    EXPECT_TRUE(GitHub::setOwner(QString("acme-labs")));
    EXPECT_EQ(GitHub::org(), "acme-labs");
    for (const char *bad : {"-X", "a/b", "..", "a..b", "a b", "a\nb", "acme\n", "\nacme", "_x", "über", "a.b"}) {
        EXPECT_FALSE(GitHub::isValidLogin(bad)) << bad;
        EXPECT_FALSE(GitHub::setOwner(QString(bad))) << bad;
        EXPECT_EQ(GitHub::org(), "acme-labs") << "a refused value leaves the setting alone";
    }
    for (const char *good : {"a", "A1", "alice_corp", "x-y-z"})
        EXPECT_TRUE(GitHub::isValidLogin(good)) << good;

    // Written straight to the settings store, bypassing setOwner's check, to test the reading
    // side.
    Defaults::set("owner", "../../etc");
    EXPECT_EQ(GitHub::org(), "") << "a stored value that is no login counts as absent";

    EXPECT_TRUE(GitHub::setOwner(std::nullopt));
    EXPECT_EQ(Defaults::string("owner"), std::nullopt);
    GitHub::setOwner(QString("acme"));
    EXPECT_TRUE(GitHub::setOwner(QString("")));
    EXPECT_EQ(GitHub::org(), "");
}
