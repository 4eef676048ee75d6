// The process entry: one executable is the tray app and the command-line modes.

#include "claude/auto_save_hook.h"
#include "main/dispatch.h"
#include "main/status_mode.h"
#include "main/uninstall_mode.h"
#include "main/update_mode.h"
#include "platform/app_instance.h"
#include "platform/byte_text.h"
#include "platform/claude_turn.h"
#include "platform/start_environment.h"
#include "selftest/self_test_mode.h"
#include "tools/tools.h"
#include "ui/app.h"
#include "ui/icon_mode.h"
#include "ui/snapshot_mode.h"

#include <QStringList>

#include <chrono>
#include <csignal>

namespace {

QStringList argumentList(int argc, char **argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << ByteText::fromBytes(argv[i]);
    return list;
}

} // namespace

int main(int argc, char **argv) {
    // Before any mode changes a variable: the new version started after an update gets these.
    StartEnvironment::capture();
    // A child that closes its input early must not end us when we write to it.
    std::signal(SIGPIPE, SIG_IGN);
    Tools::confineProgramSearch();

    const Dispatch::Choice choice = Dispatch::decide(argumentList(argc, argv));
    switch (choice.mode) {
    case Dispatch::Mode::App: {
        // One copy per session: a second start brings the first one's window up instead.
        std::unique_ptr<AppInstance> instance = AppInstance::claimOrShow(ClaudeTurn::folder(), std::chrono::seconds(5));
        return instance ? App::run(argc, argv, *instance) : 0;
    }
    case Dispatch::Mode::MenubarIcon: return IconMode::run(argc, argv, choice.path);
    case Dispatch::Mode::AutosaveHook: AutoSaveHook::run(); return 0; // no Qt application object
    case Dispatch::Mode::SelfTest: return SelfTestMode::run(argc, argv);
    case Dispatch::Mode::UpdateNow: return UpdateMode::run(argc, argv);
    case Dispatch::Mode::Snapshot: return SnapshotMode::run(argc, argv, choice.path);
    case Dispatch::Mode::Status: return StatusMode::run(argc, argv, choice.fetch);
    case Dispatch::Mode::Uninstall: return UninstallMode::run(argc, argv);
    }
    return 2; // not reached: every mode returns above, and -Wswitch names a mode added later
}
