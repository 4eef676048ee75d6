#pragma once

// How a failing test prints the app's values: each in its plain text form (a state as the status
// report writes it, a text in double quotation marks), never as "80-byte object <40-CD ...>".
// Records print as Name(label: value, ...), an absent value as "none". Every test file sees these
// (the test kit's build includes this header first), so each value prints the same everywhere.

#include "backup/loose_folder.h"
#include "claude/claude_config.h"
#include "main/dispatch.h"
#include "store/project.h"
#include "store/project_group.h"
#include "store/store_action.h"
#include "store/store_auth.h"
#include "store/store_row.h"
#include "tools/git_identity.h"
#include "tools/github_models.h"
#include "tools/manifest.h"
#include "tools/outcome.h"
#include "tools/repo_state.h"
#include "tools/shell_result.h"
#include "tools/sign_in_runner.h"
#include "update/minisign.h"
#include "update/release.h"
#include "update/update_error.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <ostream>

void PrintTo(const QString &text, std::ostream *out);
void PrintTo(const QByteArray &bytes, std::ostream *out);
void PrintTo(const QUrl &url, std::ostream *out);

void PrintTo(const RepoState &state, std::ostream *out);
void PrintTo(const LocalStatus &status, std::ostream *out);
void PrintTo(const Outcome &outcome, std::ostream *out);
void PrintTo(const ShellResult &result, std::ostream *out);
void PrintTo(SignInRunner::Ending ending, std::ostream *out);
void PrintTo(const RemoteRepo &repo, std::ostream *out);
void PrintTo(const GitHubUser &user, std::ostream *out);
void PrintTo(const Manifest &manifest, std::ostream *out);
void PrintTo(const StoreAuth &auth, std::ostream *out);
void PrintTo(StoreAction action, std::ostream *out);
void PrintTo(const Project &project, std::ostream *out);
void PrintTo(const ProjectGroup &group, std::ostream *out);
void PrintTo(const StoreRow &row, std::ostream *out);
void PrintTo(const LooseFolder::State &state, std::ostream *out);
void PrintTo(const LooseFolder &folder, std::ostream *out);
void PrintTo(const UpdateError &error, std::ostream *out);
void PrintTo(const ClaudeConfig &config, std::ostream *out);

namespace Dispatch {
void PrintTo(const Choice &choice, std::ostream *out);
} // namespace Dispatch

namespace Minisign {
void PrintTo(const PublicKey &key, std::ostream *out);
} // namespace Minisign

namespace GitHub {
void PrintTo(const Account &account, std::ostream *out);
void PrintTo(const ManifestFile &file, std::ostream *out);
void PrintTo(const Release &release, std::ostream *out);
} // namespace GitHub

namespace Git {
void PrintTo(const Identity &identity, std::ostream *out);
} // namespace Git
