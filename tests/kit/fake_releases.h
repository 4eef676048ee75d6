#pragma once

// A release source for tests: answers with `newest` and `preparation` (after `delay`, when one
// is set), installs nothing, and notes what it was asked.

#include "update/releases.h"

#include <QCoroTimer>

#include <chrono>
#include <vector>

namespace kit {

class FakeReleases final : public Releases {
public:
    /// What `latest` answers.
    std::optional<GitHub::Release> newest;
    /// What `prepare` answers.
    Updater::Preparation preparation{UpdateError(QStringLiteral("The download failed. Try again later."))};
    /// What `install` answers when it returns (no installed app: none).
    std::optional<UpdateError> installation;
    /// How long `latest` and `prepare` take to answer; none: they answer without waiting.
    std::chrono::milliseconds delay{0};

    int reads = 0;
    std::vector<GitHub::Release> prepared;
    std::vector<std::filesystem::path> installed;

    QCoro::Task<std::optional<GitHub::Release>> latest() override {
        ++reads;
        if (delay.count() > 0) co_await QCoro::sleepFor(delay);
        // A copy: the answer stays for the next read.
        std::optional<GitHub::Release> answer = newest;
        co_return answer;
    }
    QCoro::Task<Updater::Preparation> prepare(GitHub::Release release) override {
        prepared.push_back(release);
        if (delay.count() > 0) co_await QCoro::sleepFor(delay);
        Updater::Preparation answer = preparation;
        co_return answer;
    }
    QCoro::Task<std::optional<UpdateError>> install(std::filesystem::path app) override {
        installed.push_back(app);
        std::optional<UpdateError> answer = installation;
        co_return answer;
    }
};

} // namespace kit
