#include "kit/temp_home.h"
#include "store/application.h"

#include <gtest/gtest.h>

namespace {

class Application_ : public kit::TempHome {};

TEST_F(Application_, TheProcessHasOneWithOneStore) {
    Application &app = Application::shared();
    EXPECT_EQ(&app, &Application::shared());
    EXPECT_EQ(&app.store(), &Application::shared().store());
}

} // namespace
