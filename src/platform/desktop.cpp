/*
 * Keeps the installed desktop in one static pointer. `current()` falls back to an inert desktop
 * that does nothing. `openAddress` lets only addresses that pass `isOpenable` reach the subclass.
 */
#include "platform/desktop.h"

namespace {

class InertDesktop final : public Desktop {
public:
    void revealFile(const std::filesystem::path &) override {}
    void copyText(const QString &) override {}
    std::optional<std::filesystem::path> pickFolder(const FolderRequest &) override { return std::nullopt; }
    void quit() override {}

protected:
    void openWebAddress(const QUrl &) override {}
};

// Returns a reference so that `install` can assign through it. `install` hands back the replaced
// pointer and deletes nothing.
Desktop *&installed() {
    static Desktop *desktop = nullptr;
    return desktop;
}

} // namespace

Desktop &Desktop::current() {
    static InertDesktop inert;
    Desktop *desktop = installed();
    return desktop ? *desktop : inert;
}

Desktop *Desktop::install(Desktop *desktop) {
    Desktop *previous = installed();
    installed() = desktop;
    return previous;
}

bool Desktop::isOpenable(const QUrl &url) { return url.isValid() && url.scheme() == u"https" && !url.host().isEmpty(); }

bool Desktop::openAddress(const QUrl &url) {
    if (!isOpenable(url)) return false;
    openWebAddress(url);
    return true;
}
