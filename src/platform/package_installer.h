#pragma once

#include <QString>

#include <functional>

class QObject;

namespace PackageInstaller {

/// Asks the desktop's software installer (PackageKit, on the session bus) to install git. The
/// request is sent and left alone: the installer shows its own window, and nothing here waits
/// for a package manager. When it turns out that no installer took the request (no session bus,
/// no PackageKit service there), `noInstaller` is called on `context`'s thread, unless `context`
/// is gone by then; a person who cancels the installer's window is no such case.
void requestGit(QObject *context, std::function<void()> noInstaller);

/// True when a D-Bus error of this name says that nobody took the call (no such service, or one
/// that does not offer it), rather than that the installer answered it.
bool nobodyAnswered(const QString &errorName);

} // namespace PackageInstaller

/// The installer as the app asks it for git: abstract so that tests hand in one that records the
/// request; the app uses `system()`, which is `PackageInstaller::requestGit`.
class GitInstaller {
public:
    virtual ~GitInstaller() = default;
    /// Asks for git; `noInstaller` as for `PackageInstaller::requestGit`.
    virtual void requestGit(QObject *context, std::function<void()> noInstaller) = 0;

    static GitInstaller &system();
};
