#pragma once

// The desktop of a running tray app: the browser and file manager through the desktop's own
// services, the system clipboard, a folder dialog and the application's quit.

#include "platform/desktop.h"

class SystemDesktop final : public Desktop {
public:
    void revealFile(const std::filesystem::path &path) override;
    void copyText(const QString &text) override;
    std::optional<std::filesystem::path> pickFolder(const FolderRequest &request) override;
    void quit() override;

protected:
    void openWebAddress(const QUrl &url) override;
};
