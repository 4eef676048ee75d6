#pragma once

// Stands in for the desktop while it lives: records every request and answers the folder picker
// with `pickAnswer`.

#include "platform/desktop.h"

#include <vector>

namespace kit {

class FakeDesktop final : public Desktop {
public:
    FakeDesktop() : previous_(Desktop::install(this)) {}
    ~FakeDesktop() override { Desktop::install(previous_); }
    FakeDesktop(const FakeDesktop &) = delete;
    FakeDesktop &operator=(const FakeDesktop &) = delete;

    std::vector<QUrl> opened;
    std::vector<std::filesystem::path> revealed;
    std::vector<QString> copied;
    std::vector<FolderRequest> picks;
    int quits = 0;

    /// What the next `pickFolder` answers.
    std::optional<std::filesystem::path> pickAnswer;

    void revealFile(const std::filesystem::path &path) override { revealed.push_back(path); }
    void copyText(const QString &text) override { copied.push_back(text); }
    std::optional<std::filesystem::path> pickFolder(const FolderRequest &request) override {
        picks.push_back(request);
        return pickAnswer;
    }
    void quit() override { ++quits; }

protected:
    void openWebAddress(const QUrl &url) override { opened.push_back(url); }

private:
    Desktop *previous_;
};

} // namespace kit
