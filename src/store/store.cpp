#include "store/store.h"

#include "platform/computer_name.h"
#include "platform/defaults.h"
#include "platform/projects_folder.h"
#include "platform/timings.h"
#include "tools/github_owner.h"

#include <QThread>
#include <QTimer>

namespace {

const QString autoSaveKey = QStringLiteral("autoSave");
const QString autoSyncClaudeKey = QStringLiteral("autoSyncClaude");

} // namespace

Store::Store(QObject *parent)
    : QObject(parent), autoSyncClaude_(Defaults::boolean(autoSyncClaudeKey).value_or(true)),
      autoSave_(Defaults::boolean(autoSaveKey).value_or(true)) {}

QString Store::macName() const { return ComputerName::name().value_or(QStringLiteral("another Mac")); }

std::filesystem::path Store::projectsFolder() const { return ProjectsFolder::path(); }

QString Store::projectsFolderName() const { return ProjectsFolder::display(projectsFolder()); }

QString Store::owner() const { return GitHub::org(); }

void Store::showFlash(const QString &text) {
    setFlash(text);
    // A precise timer: a coarse one may fire a few hundred milliseconds early. Bound to the
    // store, so a store that is gone clears nothing.
    QTimer::singleShot(Timings::current().flash, Qt::PreciseTimer, this, [this, text] {
        if (flash_ == text) setFlash(std::nullopt);
    });
}

void Store::assertMainThread() const { Q_ASSERT(QThread::currentThread() == thread()); }

void Store::setProjects(std::vector<Project> projects) {
    editProjects([&projects](std::vector<Project> &list) { list = std::move(projects); });
}
void Store::setClaudeSettings(std::optional<ClaudeSettingsRow> row) {
    assertMainThread();
    claudeSettings_ = std::move(row);
    ++projectsRevision_;
    emit changed();
}
void Store::setAuth(Auth auth) { publish(auth_, std::move(auth)); }
void Store::setSigningIn(bool on) { publish(signingIn_, on); }
void Store::setSignInCode(std::optional<QString> code) { publish(signInCode_, std::move(code)); }
void Store::setCodeCopied(bool on) { publish(codeCopied_, on); }
void Store::setUpdating(bool on) { publish(updating_, on); }
void Store::setLooseFolders(std::vector<LooseFolder> folders) { publish(looseFolders_, std::move(folders)); }
void Store::setShowLoose(bool on) { publish(showLoose_, on); }
void Store::setUpdateError(std::optional<QString> text) { publish(updateError_, std::move(text)); }
void Store::setSignInError(std::optional<QString> text) { publish(signInError_, std::move(text)); }
void Store::setGitMissing(bool on) { publish(gitMissing_, on); }
void Store::setRefreshing(bool on) { publish(refreshing_, on); }
void Store::setBulkRunning(bool on) { publish(bulkRunning_, on); }
void Store::setLastChecked(std::optional<QDateTime> when) { publish(lastChecked_, std::move(when)); }
void Store::setNotice(std::optional<QString> text) { publish(notice_, std::move(text)); }
void Store::setUpdate(std::optional<GitHub::Release> release) { publish(update_, std::move(release)); }
void Store::setFlash(std::optional<QString> text) { publish(flash_, std::move(text)); }
void Store::setShowNotOnMac(bool on) { publish(showNotOnMac_, on); }
void Store::setExpandedGroups(std::set<QString> ids) { publish(expandedGroups_, std::move(ids)); }
void Store::setLaunchAtLoginState(bool on) { publish(launchAtLogin_, on); }
void Store::setAutoSyncClaude(bool on) {
    publish(autoSyncClaude_, on);
    Defaults::set(autoSyncClaudeKey, on);
}
void Store::setAccounts(std::vector<GitHub::Account> accounts) { publish(accounts_, std::move(accounts)); }
void Store::setNeedsOwner(bool on) { publish(needsOwner_, on); }
void Store::setAutoSave(bool on) {
    publish(autoSave_, on);
    Defaults::set(autoSaveKey, on);
}
void Store::setLastAutoSave(std::optional<QString> text) { publish(lastAutoSave_, std::move(text)); }
