#pragma once

// What Claude Code's Stop hook runs: `foldwright --autosave-hook`. It works out the folders of
// the finished turn and hands them to the running app (ClaudeTurn), then ends. It makes no Qt
// application object, prints nothing and never fails; when the app is not running nobody hears
// it. Every wait is short, so the hook ends well within Claude Code's time-out of the entry.

#include "platform/claude_turn.h"

#include <string>
#include <vector>

namespace AutoSaveHook {

/// The notice's name.
inline constexpr const char *notification = ClaudeTurn::name;

/// The turn's folders without repeats, in the order found: `projectDir` (Claude Code's
/// CLAUDE_PROJECT_DIR) when set and not empty; the text under "cwd" of the JSON object read from
/// `input` to its end, unless `input` is a terminal (then it is not read); and `cwd` when neither
/// gave a folder and `cwd` is known (not empty).
std::vector<std::string> folders(const char *projectDir, int input, const std::string &cwd);

/// The hook mode: `folders` from the environment, standard input and the working folder, posted
/// to the app's socket. The caller exits with 0.
void run();

} // namespace AutoSaveHook
