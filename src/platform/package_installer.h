#pragma once

namespace PackageInstaller {

/// Asks the desktop's software installer (PackageKit, on the session bus) to install git. The
/// request is sent and left alone: the installer shows its own window, and nothing here waits
/// for a package manager. Answers false when the request could not even be sent (no session bus).
bool requestGit();

} // namespace PackageInstaller
