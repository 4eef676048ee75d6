/*
 * Gives the settings row whatever action a project in the same state would offer.
 */
#include "store/claude_settings_row.h"

#include "store/project.h"

std::optional<StoreAction> ClaudeSettingsRow::primaryAction() const { return Project::actionFor(state); }
