#pragma once

// An installer that only counts the requests for git it was sent.

#include "platform/package_installer.h"

namespace kit {

class FakeGitInstaller final : public GitInstaller {
public:
    int requests = 0;

    bool requestGit() override {
        ++requests;
        return true;
    }
};

} // namespace kit
