#pragma once

// The desktop around the app: the browser, the file manager, the clipboard, the folder picker and
// quitting. Abstract so that tests put a recording fake in its place; the real one belongs to the
// window layer (it needs the GUI), which installs it at start-up. Until something is installed,
// `Desktop::current()` is one that does nothing and picks no folder (the command-line modes).
//
//     Desktop::current().copyText(code);
//     if (auto folder = Desktop::current().pickFolder(request)) use(*folder);

#include <QString>
#include <QUrl>

#include <filesystem>
#include <optional>

class Desktop {
public:
    /// What the folder picker shows.
    struct FolderRequest {
        QString title;
        QString message;
        /// The confirming button's text.
        QString prompt;
        std::filesystem::path startFolder;
    };

    virtual ~Desktop() = default;

    /// The desktop in use.
    static Desktop &current();
    /// Makes `desktop` the one in use (none: the inert one) and answers the one it replaces.
    static Desktop *install(Desktop *desktop);

    /// Only an https address with a host may be opened: a link from outside must not start
    /// programs or open local files.
    static bool isOpenable(const QUrl &url);

    /// Opens a web address in the browser; answers false, doing nothing, for anything else.
    bool openAddress(const QUrl &url);
    /// Shows the file or folder selected in the file manager.
    virtual void revealFile(const std::filesystem::path &path) = 0;
    /// Replaces the clipboard's content with one plain text.
    virtual void copyText(const QString &text) = 0;
    /// Asks the person for a folder, modally; none when they cancel.
    virtual std::optional<std::filesystem::path> pickFolder(const FolderRequest &request) = 0;
    /// Ends the app.
    virtual void quit() = 0;

protected:
    /// Opens an address that `isOpenable` accepted.
    virtual void openWebAddress(const QUrl &url) = 0;
};
