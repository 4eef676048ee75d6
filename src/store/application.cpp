#include "store/application.h"

Application::Application() = default;

Application &Application::shared() {
    // Never destroyed: it lives as long as the process.
    static Application *app = new Application;
    return *app;
}
