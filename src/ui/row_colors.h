#pragma once

// The colour of a row's dot (and of a project row's button), by what the row's state asks of
// the person: blue to pull, orange to save, purple to sync, red when something is wrong, green
// when all is well, dimmed while nothing can be done yet.

#include "store/project_group.h"
#include "tools/repo_state.h"
#include "ui/theme.h"

NamedColor color(const RepoState &state);
NamedColor color(const ProjectGroup &group);
