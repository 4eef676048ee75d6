/*
 * Gives googletest a plain-text PrintTo for each app value that kit/printers.h declares, so a
 * failed expectation shows readable values. Anonymous helpers build the text: quoted for texts,
 * optional and boolean for possibly absent values and flags, and record for the Name(label: value,
 * ...) form. projectText, groupText, claudeSettingsText, looseStateText and manifestText are
 * shared by the printers whose values nest them. Each printer of a record builds the whole QString
 * first and writes it once through put. The enum printers name each known value and print the type
 * with its number for any other.
 */
#include "kit/printers.h"

#include "tools/plain_text.h"

#include <ostream>

namespace {

// Lets std::visit take one lambda per alternative: the struct inherits every lambda and exposes
// all their call operators.
template <class... Cases> struct Overloaded : Cases... { using Cases::operator()...; };

QString quoted(const QString &text) { return PlainText::quoted(text); }
// An absent value prints as bare none, so it never looks like a present text, which prints quoted.
QString optional(const std::optional<QString> &text) { return text ? quoted(*text) : QStringLiteral("none"); }
QString boolean(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

/// Name(label: value, ...), the values already in their plain text forms.
QString record(const char *name, std::initializer_list<std::pair<const char *, QString>> fields) {
    // Example: record("A", {{"x", "1"}, {"y", "2"}}) gives "A(x: 1, y: 2)"; with no fields it
    // gives "A()".
    QString text = QString::fromLatin1(name) + u'(';
    bool first = true;
    for (const auto &[label, value] : fields) {
        if (!first) text += QStringLiteral(", ");
        // The flag leaves out the separator before the first field only.
        first = false;
        text += QString::fromLatin1(label) + QStringLiteral(": ") + value;
    }
    return text + u')';
}

// toStdString encodes the text as UTF-8 for the stream.
void put(std::ostream *out, const QString &text) { *out << text.toStdString(); }

QString projectText(const Project &p) {
    // The state prints unquoted in its plainText form, as the status report writes it.
    return record("Project", {{"key", quoted(p.key)},
                              {"repoName", quoted(p.repoName)},
                              {"url", quoted(p.url)},
                              {"defaultBranch", optional(p.defaultBranch)},
                              {"relativePath", quoted(p.relativePath)},
                              {"isLocal", boolean(p.isLocal)},
                              {"branch", optional(p.branch)},
                              {"state", p.state.plainText()}});
}

QString claudeSettingsText(const ClaudeSettingsRow &row) {
    return record("ClaudeSettingsRow", {{"repoName", quoted(row.repoName)},
                                        {"url", quoted(row.url)},
                                        {"defaultBranch", optional(row.defaultBranch)},
                                        {"clone", quoted(QString::fromStdString(row.clone.string()))},
                                        {"branch", optional(row.branch)},
                                        {"state", row.state.plainText()}});
}

QString groupText(const ProjectGroup &group) {
    QStringList children;
    for (const Project &child : group.children)
        children << projectText(child);
    // Children print in order inside brackets, for example children: [Project(...), Project(...)];
    // an empty group prints children: [].
    return record("ProjectGroup", {{"name", quoted(group.name)}, {"children", u'[' + children.join(", ") + u']'}});
}

QString looseStateText(const LooseFolder::State &state) {
    // std::visit needs a lambda for every alternative, so a new State alternative without one here
    // fails to compile.
    return std::visit(
        Overloaded{
            [](const LooseFolder::State::Failed &s) { return QStringLiteral("failed(") + quoted(s.text) + u')'; },
            [](const LooseFolder::State::Idle &) { return QStringLiteral("idle"); },
            [](const LooseFolder::State::Working &) { return QStringLiteral("working"); },
        },
        state.value);
}

QString manifestText(const Manifest &manifest) {
    QStringList entries;
    // Entries print as "key": "path" in the map's iteration order, inside braces.
    for (const auto &[key, path] : manifest.projects)
        entries << quoted(key) + QStringLiteral(": ") + quoted(path);
    return record("Manifest",
                  {{"version", QString::number(manifest.version)}, {"projects", u'{' + entries.join(", ") + u'}'}});
}

} // namespace

void PrintTo(const QString &text, std::ostream *out) { put(out, quoted(text)); }
// The bytes are decoded as UTF-8 before quoting.
void PrintTo(const QByteArray &bytes, std::ostream *out) { put(out, quoted(QString::fromUtf8(bytes))); }
void PrintTo(const QUrl &url, std::ostream *out) { put(out, quoted(url.toString())); }

void PrintTo(const RepoState &state, std::ostream *out) { put(out, state.plainText()); }

void PrintTo(const LocalStatus &status, std::ostream *out) {
    put(out, record("LocalStatus", {{"state", status.state.plainText()},
                                    {"branch", optional(status.branch)},
                                    {"offline", boolean(status.offline)}}));
}

void PrintTo(const Outcome &outcome, std::ostream *out) {
    // Failure is checked first, so a failed outcome prints its text whatever note it has; only a
    // success with a non-empty note prints as partly.
    if (!outcome.succeeded())
        put(out, QStringLiteral("failure(") + quoted(outcome.text()) + u')');
    else if (!outcome.note().isEmpty())
        put(out, QStringLiteral("partly(") + quoted(outcome.note()) + u')');
    else
        put(out, QStringLiteral("success"));
}

void PrintTo(const ShellResult &result, std::ostream *out) {
    put(out,
        record("ShellResult",
               {{"status", QString::number(result.status)}, {"out", quoted(result.out)}, {"err", quoted(result.err)}}));
}

void PrintTo(const RemoteRepo &repo, std::ostream *out) {
    put(out, record("RemoteRepo", {{"name", quoted(repo.name)},
                                   {"isArchived", boolean(repo.isArchived)},
                                   {"url", quoted(repo.url)},
                                   {"defaultBranchRef", optional(repo.defaultBranch())}}));
}

void PrintTo(const GitHubUser &user, std::ostream *out) {
    put(out, record("GitHubUser",
                    {{"login", quoted(user.login)}, {"id", QString::number(user.id)}, {"name", optional(user.name)}}));
}

void PrintTo(const Manifest &manifest, std::ostream *out) { put(out, manifestText(manifest)); }

void PrintTo(const StoreAuth &auth, std::ostream *out) { put(out, auth.plainText()); }

void PrintTo(StoreAction action, std::ostream *out) {
    switch (action) {
    // Each named case returns; only a value outside the listed enumerators reaches the line after
    // the switch and prints as StoreAction(n).
    case StoreAction::download: *out << "download"; return;
    case StoreAction::pull: *out << "pull"; return;
    case StoreAction::save: *out << "save"; return;
    case StoreAction::sync: *out << "sync"; return;
    }
    *out << "StoreAction(" << static_cast<int>(action) << ')';
}

void PrintTo(SignInRunner::Ending ending, std::ostream *out) {
    switch (ending) {
    // Like StoreAction, an unnamed value prints as Ending(n).
    case SignInRunner::Ending::succeeded: *out << "succeeded"; return;
    case SignInRunner::Ending::failed: *out << "failed"; return;
    case SignInRunner::Ending::stopped: *out << "stopped"; return;
    }
    *out << "Ending(" << static_cast<int>(ending) << ')';
}

void PrintTo(const Project &project, std::ostream *out) { put(out, projectText(project)); }
void PrintTo(const ProjectGroup &group, std::ostream *out) { put(out, groupText(group)); }
void PrintTo(const ClaudeSettingsRow &row, std::ostream *out) { put(out, claudeSettingsText(row)); }

void PrintTo(const StoreRow &row, std::ostream *out) {
    // Prints whichever of the three forms the row yields, wrapped in its kind; when no accessor
    // returns a pointer, nothing is written.
    if (const Project *single = row.asSingle()) put(out, QStringLiteral("single(") + projectText(*single) + u')');
    if (const ProjectGroup *group = row.asGroup()) put(out, QStringLiteral("group(") + groupText(*group) + u')');
    if (const ClaudeSettingsRow *settings = row.asClaudeSettings())
        put(out, QStringLiteral("claudeSettings(") + claudeSettingsText(*settings) + u')');
}

void PrintTo(const LooseFolder::State &state, std::ostream *out) { put(out, looseStateText(state)); }

void PrintTo(const LooseFolder &folder, std::ostream *out) {
    put(out,
        record("LooseFolder", {{"name", quoted(folder.name)},
                               {"hasGit", boolean(folder.hasGit)},
                               {"sizeKB", folder.sizeKB ? QString::number(*folder.sizeKB) : QStringLiteral("none")},
                               {"state", looseStateText(folder.state)}}));
}

void PrintTo(const UpdateError &error, std::ostream *out) {
    put(out, record("UpdateError", {{"message", quoted(error.message)}}));
}

namespace GitHub {

// googletest looks PrintTo up by argument-dependent lookup, so these printers sit in the
// namespaces of their types.
void PrintTo(const Account &account, std::ostream *out) {
    put(out, record("Account", {{"login", quoted(account.login)}, {"isPersonal", boolean(account.isPersonal)}}));
}

void PrintTo(const ManifestFile &file, std::ostream *out) {
    // A missing sha prints as none, unquoted.
    put(out, record("ManifestFile", {{"manifest", manifestText(file.manifest)}, {"sha", optional(file.sha)}}));
}

void PrintTo(const Release &release, std::ostream *out) {
    QStringList assets;
    for (const Release::Asset &asset : release.assets)
        assets << record("Asset",
                         {{"name", quoted(asset.name)}, {"browser_download_url", quoted(asset.browser_download_url)}});
    put(out, record("Release", {{"tag_name", quoted(release.tag_name)},
                                {"html_url", quoted(release.html_url)},
                                {"assets", u'[' + assets.join(", ") + u']'}}));
}

} // namespace GitHub

namespace Git {

void PrintTo(const Identity &identity, std::ostream *out) {
    put(out, record("Identity", {{"name", quoted(identity.name)}, {"email", quoted(identity.email)}}));
}

} // namespace Git

void PrintTo(const ClaudeConfig &config, std::ostream *out) {
    put(out, record("ClaudeConfig", {{"home", quoted(QString::fromStdString(config.home.string()))},
                                     {"projectsRoot", quoted(QString::fromStdString(config.projectsRoot.string()))}}));
}

namespace Dispatch {
void PrintTo(const Choice &choice, std::ostream *out) {
    // Starts as "app", which Mode::App keeps; every other mode prints as its command-line flag
    // text.
    const char *mode = "app";
    switch (choice.mode) {
    case Mode::MenubarIcon: mode = "--menubar-icon"; break;
    case Mode::AutosaveHook: mode = "--autosave-hook"; break;
    case Mode::UpdateNow: mode = "--update-now"; break;
    case Mode::SelfTest: mode = "--selftest"; break;
    case Mode::Snapshot: mode = "--snapshot"; break;
    case Mode::Status: mode = "--status"; break;
    case Mode::Uninstall: mode = "--uninstall"; break;
    case Mode::App: break;
    }
    put(out,
        record("Choice",
               {{"mode", QString::fromLatin1(mode)}, {"path", quoted(choice.path)}, {"fetch", boolean(choice.fetch)}}));
}
} // namespace Dispatch

namespace Minisign {
// Prints only the key's id, not its bytes.
void PrintTo(const PublicKey &key, std::ostream *out) { put(out, QStringLiteral("PublicKey(id: ") + key.id() + u')'); }
} // namespace Minisign
