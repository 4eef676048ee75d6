/*
 * Checks the name ordering: runs of digits compare by value, case is ignored, and a path sorts
 * before the paths below it.
 */
#include "platform/finder_order.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>

TEST(FinderOrder, CAndPosixLocalesSortAsEnglish) {
    // In the C locale the collator ignores numeric mode, and CI runs in it.
    EXPECT_EQ(FinderOrder::collationLocale(QLocale::c()).language(), QLocale::English);
    EXPECT_EQ(FinderOrder::collationLocale(QLocale(QStringLiteral("de_DE"))).name(), QStringLiteral("de_DE"));
}

TEST(FinderOrder, NumbersByValueLettersWithoutCase) {
    EXPECT_LT(FinderOrder::compare("p2", "p10"), 0);
    EXPECT_GT(FinderOrder::compare("p10", "p2"), 0);
    EXPECT_EQ(FinderOrder::compare("alpha", "Alpha"), 0);
    EXPECT_LT(FinderOrder::compare("apple", "Banana"), 0);
    EXPECT_LT(FinderOrder::compare("Alpha", "Alpha/docs"), 0);
    EXPECT_LT(FinderOrder::compare("Alpha/docs", "Alpha/web"), 0);

    QStringList names{"v10", "V9", "v1", "img12", "img2", "Img1"};
    // stable_sort keeps input order among names that compare equal. Here no two names are equal,
    // so only one result is possible.
    std::stable_sort(names.begin(), names.end(), FinderOrder::less);
    EXPECT_EQ(names, (QStringList{"Img1", "img2", "img12", "v1", "V9", "v10"}));
}
