#pragma once

namespace PackageInstaller {

/// Asks the desktop's software installer (PackageKit, on the session bus) to install git. The
/// request is sent and left alone: the installer shows its own window, and nothing here waits
/// for a package manager. Answers false when the request could not even be sent (no session bus).
bool requestGit();

} // namespace PackageInstaller

/// The installer as the app asks it for git: abstract so that tests hand in one that records the
/// request; the app uses `system()`, which is `PackageInstaller::requestGit`.
class GitInstaller {
public:
    virtual ~GitInstaller() = default;
    /// Asks for git; false when the request could not be sent.
    virtual bool requestGit() = 0;

    static GitInstaller &system();
};
