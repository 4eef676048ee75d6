#pragma once

// Tests of unreadable files and folders need a process that file modes hold back. Root is held
// back too when it runs without its power to pass file modes, as the test programs do (see
// tests/fakes/as_person.cpp), so a test asks this instead of asking for root.

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {

/// True when this process opens a file whose mode lets nobody read it.
inline bool readsEveryFile() {
    std::string name = "/tmp/foldwright-mode-probe-XXXXXX";
    const int made = ::mkstemp(name.data());
    if (made < 0) return false;
    ::fchmod(made, 0);
    ::close(made);
    const int opened = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (opened >= 0) ::close(opened);
    ::unlink(name.c_str());
    return opened >= 0;
}

} // namespace kit
