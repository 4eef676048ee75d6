/*
 * Implements the Desktop interface with Qt and D-Bus. Web addresses open through QDesktopServices.
 * revealFile asks the file manager over the session bus and, on an error, opens the parent folder
 * instead. copyText replaces the clipboard's contents, and pickFolder runs a modal Qt folder
 * dialog.
 */
#include "ui/system_desktop.h"

#include "platform/byte_text.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace {

QUrl fileUrl(const std::filesystem::path &path) { return QUrl::fromLocalFile(ByteText::fromPath(path)); }

} // namespace

void SystemDesktop::openWebAddress(const QUrl &url) { QDesktopServices::openUrl(url); }

void SystemDesktop::revealFile(const std::filesystem::path &path) {
    // The file manager's own "show this item" call selects it in its folder; without a file
    // manager on the session bus, opening the folder that holds it is the next best thing.
    const QUrl parent = fileUrl(path.parent_path());
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id; an empty string is sent as the startup
    // id.
    call << QStringList{fileUrl(path).toString()} << QString();
    // The call times out after 5000 ms; the watcher is parented to qApp so that it outlives this
    // function, and it deletes itself later once finished.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp, [parent](QDBusPendingCallWatcher *w) {
        // Any error, whether a timeout or no service answering, falls back to opening the folder
        // that holds the file.
        if (w->isError()) QDesktopServices::openUrl(parent);
        w->deleteLater();
    });
}

void SystemDesktop::copyText(const QString &text) {
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

std::optional<std::filesystem::path> SystemDesktop::pickFolder(const FolderRequest &request) {
    // Qt's own dialog, so that the message and the button text show on every desktop.
    QFileDialog dialog(nullptr, request.title, ByteText::fromPath(request.startFolder));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, request.prompt);
    // The message is added only if the non-native dialog's layout is a QGridLayout; it then goes
    // in a new row spanning every column, and otherwise it is left out.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
        auto *message = new QLabel(request.message, &dialog);
        message->setWordWrap(true);
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    // Blocks in a nested event loop until the dialog closes; cancelling gives no path.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    // An accepted dialog with no selection also gives no path, rather than an empty one.
    if (chosen.isEmpty()) return std::nullopt;
    return ByteText::toPath(chosen.first());
}

void SystemDesktop::quit() { QApplication::quit(); }
