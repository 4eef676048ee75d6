// The desktop's colour preference as the settings portal answers it, unwrapped from the shapes
// its two read calls give; the bus itself is never asked here.

#include "platform/color_scheme.h"

#include <QDBusVariant>
#include <gtest/gtest.h>

using ColorScheme::Preference;

namespace {

QVariant readOne(const QVariant &value) { return QVariant::fromValue(QDBusVariant(value)); }
/// The older Read wraps the value once more.
QVariant read(const QVariant &value) { return readOne(QVariant::fromValue(QDBusVariant(value))); }

} // namespace

TEST(ColorScheme_, ReadsThePortalsThreeValuesInBothShapes) {
    for (const auto &wrap : {readOne, read}) {
        EXPECT_EQ(ColorScheme::fromPortalValue(wrap(QVariant(0u))), Preference::none);
        EXPECT_EQ(ColorScheme::fromPortalValue(wrap(QVariant(1u))), Preference::dark);
        EXPECT_EQ(ColorScheme::fromPortalValue(wrap(QVariant(2u))), Preference::light);
    }
    EXPECT_EQ(ColorScheme::fromPortalValue(QVariant(1u)), Preference::dark) << "already unwrapped";
}

TEST(ColorScheme_, AnythingElseIsNotKnown) {
    EXPECT_FALSE(ColorScheme::fromPortalValue(readOne(QVariant(3u))));
    EXPECT_FALSE(ColorScheme::fromPortalValue(readOne(QVariant(QStringLiteral("dark")))));
    EXPECT_FALSE(ColorScheme::fromPortalValue(readOne(QVariant(-1))));
    EXPECT_FALSE(ColorScheme::fromPortalValue(QVariant()));
    QVariant deep = QVariant(1u);
    for (int i = 0; i < 5; ++i)
        deep = QVariant::fromValue(QDBusVariant(deep));
    EXPECT_FALSE(ColorScheme::fromPortalValue(deep)) << "no endless unwrapping";
}
