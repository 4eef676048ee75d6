#pragma once

// The row of one project (also the Claude-settings row, and each part of an open group): its
// mark, its title over its state sentence, one control at the end (the action button, "Try
// again", a spinner, or nothing) and its menu. The list hands it the row as it stands; the
// store's own switches (a bulk sync running, automatic Claude sync) it reads itself.

#include "store/claude_settings_row.h"
#include "store/project.h"
#include "ui/row_frame.h"

#include <optional>
#include <variant>

class QAction;
class FlatButton;
class Spinner;
class Application;
class Store;
class TextLabel;

class ProjectRow : public RowFrame {
    Q_OBJECT

public:
    /// `titleOverride` replaces the project's title: a part of a group is titled within it.
    ProjectRow(Application &app, Project project, std::optional<QString> titleOverride = std::nullopt,
               QWidget *parent = nullptr);
    ProjectRow(Application &app, ClaudeSettingsRow row, QWidget *parent = nullptr);

    void setProject(Project project, std::optional<QString> titleOverride = std::nullopt);
    void setProject(ClaudeSettingsRow row);

    TextLabel *titleLabel() const { return title_; }
    TextLabel *subtitleLabel() const { return subtitle_; }
    /// The action button ("Download", "Pull", "Save", "Sync", "Set up").
    FlatButton *actionButton() const { return action_; }
    FlatButton *tryAgainButton() const { return tryAgain_; }
    Spinner *spinner() const { return spinner_; }

private:
    using Shown = std::variant<Project, ClaudeSettingsRow>;

    ProjectRow(Application &app, Shown shown, std::optional<QString> titleOverride, QWidget *parent);
    void present(Shown shown, std::optional<QString> titleOverride);
    void refresh();
    const ClaudeSettingsRow *claudeSettings() const { return std::get_if<ClaudeSettingsRow>(&shown_); }
    const RepoState &state() const;
    QString key() const;

    Application &app_;
    const Store &store_;
    Shown shown_;
    std::optional<QString> titleOverride_;
    TextLabel *title_;
    TextLabel *subtitle_;
    Spinner *spinner_;
    FlatButton *tryAgain_;
    FlatButton *action_;
    QAction *showInFinder_;
    QAction *checkAgain_;
    QAction *openOnGitHub_;
    QAction *claudeDivider_;
    QAction *syncAutomatically_;
    /// The store's switches as last drawn: a change of anything else in the store leaves the row be.
    bool shownBulkRunning_ = false;
    bool shownAutoSync_ = false;
};
