#pragma once

// Helpers for the list's widget tests: model values to show, and ways to look at what shows.

#include "store/project.h"
#include "store/project_group.h"
#include "store/store.h"

#include <QAction>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QImage>
#include <QMenu>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace rows {

/// A project of acme at `path`; its key is the last part of the path in lower case.
inline Project project(const QString &path, RepoState state, bool isLocal = true) {
    Project p;
    p.repoName = path.section(u'/', -1);
    p.key = p.repoName.toLower();
    p.url = QStringLiteral("https://github.com/acme/") + p.repoName;
    p.relativePath = path;
    p.isLocal = isLocal;
    p.state = std::move(state);
    return p;
}

inline Project notHere(const QString &path) { return project(path, RepoState::notOnMac(), false); }

inline ClaudeSettingsRow claudeRow(RepoState state) {
    ClaudeSettingsRow row;
    row.repoName = QStringLiteral("claude");
    row.url = QStringLiteral("https://github.com/acme/claude");
    row.clone = "/home/someone/.claude-settings";
    row.state = std::move(state);
    return row;
}

inline std::optional<Project> find(const Store &store, const QString &key) {
    for (const Project &p : store.projects())
        if (p.key == key) return p;
    return std::nullopt;
}

/// The texts of a menu's entries that show, "-" for a divider.
inline QStringList menuEntries(const QMenu *menu) {
    QStringList entries;
    for (const QAction *action : menu->actions())
        if (action->isVisible()) entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return entries;
}

inline QAction *menuEntry(const QMenu *menu, const QString &text) {
    for (QAction *action : menu->actions())
        if (action->isVisible() && action->text() == text) return action;
    return nullptr;
}

/// Would show along with its window.
inline bool shows(const QWidget *widget) { return widget->isVisibleTo(widget->window()); }

/// Runs what is posted (layout requests travel up the widget tree one level at a time).
inline void settle() {
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

/// The pointer enters the widget.
inline void hover(QWidget *widget) {
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(widget, &enter);
}

/// The pointer leaves the widget.
inline void unhover(QWidget *widget) {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &leave);
}

inline QColor pixel(QWidget *widget, QPoint at) { return widget->grab().toImage().pixelColor(at); }

} // namespace rows
