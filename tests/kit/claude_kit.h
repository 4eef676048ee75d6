#pragma once

// What the Claude-settings tests look at in a person's home folder.

#include "claude/claude_config.h"

#include <filesystem>
#include <string>

namespace kit {

/// The memory file notes.md that Claude Code keeps for the project at <person>/Documents/<project>.
inline std::filesystem::path memoryNotes(const std::filesystem::path &person, const std::string &project) {
    const QString folder = QString::fromStdString((person / "Documents" / project).string());
    return person / ".claude/projects" / ClaudeConfig::slug(folder).toStdString() / "memory/notes.md";
}

} // namespace kit
