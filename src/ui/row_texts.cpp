/*
 * Builds every status sentence, button label and help text a row shows, choosing words from the
 * row's state and adding suffixes for a branch or for missing parts. Project and settings
 * sentences go through stateText, which visits the RepoState variant with one case per
 * alternative. The settings row tries words of its own first and falls back to the general ones. A
 * group's sentence covers a busy or absent group first; otherwise it is built from the group's
 * problem part or its parts needing syncing, plus a count of parts not on this computer.
 */
#include "ui/row_texts.h"

#include "platform/projects_folder.h"

#include <QStringList>

#include <algorithm>

namespace {

/// "1 change", "2 changes", "0 changes".
QString counted(int count, const QString &noun) {
    // Adds a plain "s" for any count other than 1, so 0 reads plural: counted(0, "change") gives
    // "0 changes" and counted(1, "change") gives "1 change".
    return QString::number(count) + u' ' + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

/// The state's sentence; `destination` is where a project not on this computer would go, as the person
/// reads it.
QString stateText(const RepoState &state, const QString &destination) {
    // The visitor holds `destination` by reference, which is sound because it lives only for the
    // std::visit call below. Only the NotOnMac case reads it.
    struct Visitor {
        const QString &destination;
        QString operator()(const RepoState::Behind &s) const {
            return counted(s.count, QStringLiteral("newer change")) + QStringLiteral(" on GitHub");
        }
        QString operator()(const RepoState::Unsaved &s) const {
            // Changed files win over commits. With files 3 and commits 2 the sentence is "3
            // changed files not on GitHub yet"; only with no changed file does the commit count
            // show.
            if (s.files >= 1)
                return counted(s.files, QStringLiteral("changed file")) + QStringLiteral(" not on GitHub yet");
            return counted(s.commits, QStringLiteral("change")) + QStringLiteral(" not on GitHub yet");
        }
        QString operator()(const RepoState::Both &s) const {
            // Only the count behind is given; the local side is just said to have changed.
            return QStringLiteral("Changed here and on GitHub (%1 newer there)").arg(s.behind);
        }
        QString operator()(const RepoState::NoUpstream &) const { return QStringLiteral("Not on GitHub yet"); }
        // Attention, Working and Failed carry their sentence ready-made in the state.
        QString operator()(const RepoState::Attention &s) const { return s.text; }
        QString operator()(const RepoState::Working &s) const { return s.text; }
        QString operator()(const RepoState::Failed &s) const { return s.text; }
        QString operator()(const RepoState::Checking &) const { return QStringLiteral("Checking…"); }
        QString operator()(const RepoState::NotOnMac &) const { return QStringLiteral("Downloads to ") + destination; }
        QString operator()(const RepoState::UpToDate &) const { return QStringLiteral("Up to date"); }
    };
    // Every alternative of the variant needs a case in Visitor, or this call does not compile.
    return std::visit(Visitor{destination}, state.value);
}

// Gives no suffix for a project not on this computer, for an unknown branch or default branch, or
// for the default branch itself. Branch "fix" with default "main" gives " · branch fix".
QString branchSuffix(bool isLocal, const std::optional<QString> &branch, const std::optional<QString> &defaultBranch) {
    if (!isLocal || !branch || !defaultBranch || *branch == *defaultBranch) return QString();
    return QStringLiteral(" · branch ") + *branch;
}

/// The Claude-settings row's own sentence; none where it says what any project row says.
std::optional<QString> claudeSettingsText(const RepoState &state, bool autoSync) {
    const auto changes = [](int files) -> QString {
        // Fewer than one changed file gets no count at all.
        if (files < 1) return QStringLiteral("Changes not on GitHub yet");
        return counted(files, QStringLiteral("change")) + QStringLiteral(" to instructions, skills or memory");
    };
    // States not listed here (Both, Attention, Working, Failed, Checking) give none, so
    // subtitle(row, autoSync) falls back to the general sentence.
    if (state.is<RepoState::Behind>())
        return QStringLiteral("Newer instructions, skills or memory from another computer");
    if (const auto *s = state.as<RepoState::Unsaved>()) return changes(s->files);
    // NoUpstream with changed files reads like Unsaved here, where the general words would say
    // only "Not on GitHub yet".
    if (const auto *s = state.as<RepoState::NoUpstream>()) return changes(s->files);
    if (state.is<RepoState::NotOnMac>())
        return QStringLiteral("Instructions, skills and memory: not shared on this computer yet");
    // The remark about automatic syncing is added only to the up-to-date sentence.
    if (state.is<RepoState::UpToDate>())
        return autoSync ? QStringLiteral("Up to date · syncs automatically") : QStringLiteral("Up to date");
    return std::nullopt;
}

QString partSentence(const ProjectGroup &group, const Project &part, const QString &projectsFolder) {
    // The part's title within the group, a colon, then the part's own project sentence.
    return group.partTitle(part) + QStringLiteral(": ") + subtitle(part, projectsFolder);
}

/// The sentence of a group at work or not on this computer at all; none otherwise.
std::optional<QString> busyOrAbsentText(const ProjectGroup &group, const QString &projectsFolder) {
    // The first working part, in the order of children, gives the group's sentence. It is checked
    // before busy(), so a running operation shows its own words rather than "Checking…".
    for (const Project &child : group.children)
        if (const auto *s = child.state.as<RepoState::Working>())
            return group.partTitle(child) + QStringLiteral(": ") + s->text;
    if (group.busy()) return QStringLiteral("Checking…");
    // A group with no local part is described by its size and destination. Three children named
    // under "tools" in "~/Documents" give "3 parts · downloads to ~/Documents/tools".
    if (group.local().empty())
        return QString::number(group.children.size()) + QStringLiteral(" parts · downloads to ") + projectsFolder +
               u'/' + group.name;
    return std::nullopt;
}

/// The sentence of a group with local parts, none of them busy.
QString settledText(const ProjectGroup &group, const QString &projectsFolder) {
    // A problem part is reported first, whatever the other parts need.
    if (const std::optional<Project> problem = group.problem()) return partSentence(group, *problem, projectsFolder);
    const std::vector<Project> needing = group.needing();
    // One part needing syncing is named with its own sentence and two or more are only counted.
    // With none, the sentence counts the local parts, for example "Up to date · 4 parts".
    if (needing.size() == 1) return partSentence(group, needing.front(), projectsFolder);
    if (needing.empty())
        return QStringLiteral("Up to date · ") + QString::number(group.local().size()) + QStringLiteral(" parts");
    return QString::number(needing.size()) + QStringLiteral(" parts need syncing");
}

QString missingPartsSuffix(const ProjectGroup &group) {
    // This suffix is reached only after the settled sentence, for example "2 parts need syncing ·
    // 1 not on this computer". With nothing missing it adds nothing.
    const size_t missing = group.missing().size();
    if (missing == 0) return QString();
    return QStringLiteral(" · ") + QString::number(missing) + QStringLiteral(" not on this computer");
}

} // namespace

QString subtitle(const Project &project, const QString &projectsFolder) {
    // The destination passed on is the folder plus the project's relative path. A project not here
    // therefore reads "Downloads to ~/Documents/<relativePath>".
    return stateText(project.state, projectsFolder + u'/' + project.relativePath) +
           branchSuffix(project.isLocal, project.branch, project.defaultBranch);
}

QString subtitle(const ClaudeSettingsRow &row) {
    // The clone's place comes from ProjectsFolder::display, and branchSuffix gets true because the
    // clone counts as local.
    return stateText(row.state, ProjectsFolder::display(row.clone)) + branchSuffix(true, row.branch, row.defaultBranch);
}

QString subtitle(const ClaudeSettingsRow &row, bool autoSync) {
    // The row's own words win; otherwise the general sentence is used.
    if (std::optional<QString> text = claudeSettingsText(row.state, autoSync)) return *text;
    return subtitle(row);
}

QString subtitle(const ProjectGroup &group, const QString &projectsFolder) {
    // A busy or absent group skips both the settled sentence and the missing-parts suffix.
    if (std::optional<QString> text = busyOrAbsentText(group, projectsFolder)) return *text;
    return settledText(group, projectsFolder) + missingPartsSuffix(group);
}

std::optional<QString> buttonLabel(const ProjectGroup &group) {
    // A group with nothing local offers a download, whatever its parts' states.
    if (group.local().empty()) return label(StoreAction::download);
    const std::vector<Project> needing = group.needing();
    if (needing.empty()) return std::nullopt;
    QStringList labels;
    // Parts without a primary action add no label.
    for (const Project &part : needing)
        if (const std::optional<StoreAction> action = part.primaryAction()) labels << label(*action);
    labels.removeDuplicates();
    // One shared label becomes the group's. When labels differ (two parts wanting pull and one
    // wanting save), or when no part gave one, the button says sync.
    if (labels.size() == 1) return labels.front();
    return label(StoreAction::sync);
}

// The project is not read; the label is the action's own.
QString actionLabel(const Project &, StoreAction action) { return label(action); }

QString actionLabel(const ClaudeSettingsRow &, StoreAction action) {
    // Only download is renamed; pull, save and sync all show the sync label.
    return action == StoreAction::download ? QStringLiteral("Set up") : label(StoreAction::sync);
}

QString actionHelp(const ClaudeSettingsRow &, StoreAction action) {
    if (action == StoreAction::download)
        return QStringLiteral("Share Claude's instructions, skills and memory with your other computers");
    // Any action other than download gets this text.
    return QStringLiteral("Save this computer's Claude changes and bring in the other computers'");
}

QString actionHelp(const Project &project, StoreAction action, const QString &projectsFolder) {
    switch (action) {
    case StoreAction::pull: return QStringLiteral("Bring this computer up to date with GitHub");
    case StoreAction::save: return QStringLiteral("Save this computer's changes to GitHub");
    case StoreAction::sync: return QStringLiteral("Save this computer's changes and bring in GitHub's");
    // Download leaves the switch for the folder-naming text below, as does any value the switch
    // does not list.
    case StoreAction::download: break;
    }
    return QStringLiteral("Download this project into ") + projectsFolder + u'/' + project.relativePath;
}

QString actionHelp(const ProjectGroup &group, const QString &projectsFolder) {
    // A single local part is enough for this text. Only a group with nothing here gets the
    // download text that names where its parts go.
    if (!group.local().empty()) return QStringLiteral("Pull, Save or Sync every part that needs it");
    return QStringLiteral("Download all ") + QString::number(group.children.size()) + QStringLiteral(" parts into ") +
           projectsFolder + u'/' + group.name;
}

QString expandHelp(const ProjectGroup &group, bool open) {
    if (open) return QStringLiteral("Hide the parts");
    // The count covers all children, whether local or not.
    return QStringLiteral("Show the ") + QString::number(group.children.size()) + QStringLiteral(" parts");
}

QString subtitle(const LooseFolder &folder) {
    // The order sets priority: a failure first, then a running backup, then "measuring…" while the
    // size is unknown, then a size too big, and otherwise the size alone.
    if (folder.state.is<LooseFolder::State::Failed>()) return folder.state.failureText();
    if (folder.state.is<LooseFolder::State::Working>()) return QStringLiteral("Backing up to GitHub…");
    const std::optional<QString> size = folder.sizeText();
    if (!size) return QStringLiteral("Not backed up · measuring…");
    if (folder.tooBig()) return *size + QStringLiteral(" · too big for GitHub (use a drive or cloud storage)");
    return QStringLiteral("Not backed up · ") + *size;
}
