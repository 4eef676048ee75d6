#include "kit/temp_home.h"
#include "platform/defaults.h"

class Defaults_ : public kit::TempHome {};

TEST_F(Defaults_, LivesInTheConfigFolderAndReadsBackEveryType) {
    EXPECT_EQ(Defaults::file(), home() / ".config/foldwright/defaults.json");
    EXPECT_EQ(Defaults::string("owner"), std::nullopt);
    Defaults::set("owner", "acme");
    Defaults::set("autoSave", false);
    Defaults::set("quiet", 180.0);
    Defaults::set("hidden", QStringList{"b", "a"});
    EXPECT_EQ(Defaults::string("owner"), "acme");
    EXPECT_EQ(Defaults::boolean("autoSave"), false);
    EXPECT_EQ(Defaults::number("quiet"), 180.0);
    EXPECT_EQ(Defaults::stringList("hidden"), (QStringList{"b", "a"}));
    Defaults::remove("owner");
    EXPECT_EQ(Defaults::string("owner"), std::nullopt);
    EXPECT_EQ(Defaults::boolean("autoSave"), false) << "removing one key keeps the others";
}

TEST_F(Defaults_, AValueOfTheWrongTypeOrABrokenFileCountsAsAbsent) {
    kit::writeFile(Defaults::file(), R"({"owner": 5, "autoSave": "yes", "hidden": ["a", 1], "quiet": true})");
    EXPECT_EQ(Defaults::string("owner"), std::nullopt);
    EXPECT_EQ(Defaults::boolean("autoSave"), std::nullopt);
    EXPECT_EQ(Defaults::stringList("hidden"), std::nullopt);
    EXPECT_EQ(Defaults::number("quiet"), std::nullopt);
    kit::writeFile(Defaults::file(), "{not json");
    EXPECT_EQ(Defaults::string("owner"), std::nullopt);
    Defaults::set("owner", "acme");
    EXPECT_EQ(Defaults::string("owner"), "acme");
}
