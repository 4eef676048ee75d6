#pragma once

// An installer that counts the requests for git it was sent and, when told, answers as if no
// software installer were there.

#include "platform/package_installer.h"

#include <QTimer>

namespace kit {

class FakeGitInstaller final : public GitInstaller {
public:
    int requests = 0;
    /// Whether a software installer takes the request.
    bool answers = true;

    void requestGit(QObject *context, std::function<void()> noInstaller) override {
        ++requests;
        if (!answers) QTimer::singleShot(0, context, std::move(noInstaller));
    }
};

} // namespace kit
