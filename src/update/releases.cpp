/*
 * Gives the app its real `Releases`: each call forwards to the release feed or the updater, and
 * `system()` returns one instance created on first use.
 */
#include "update/releases.h"

#include "update/release_feed.h"

namespace {

class SystemReleases final : public Releases {
public:
    QCoro::Task<std::optional<GitHub::Release>> latest() override { return GitHub::latestRelease(); }
    QCoro::Task<Updater::Preparation> prepare(GitHub::Release release) override {
        return Updater::prepare(std::move(release));
    }
    QCoro::Task<std::optional<UpdateError>> install(std::filesystem::path app) override {
        return Updater::installAndRelaunch(std::move(app));
    }
};

} // namespace

Releases &Releases::system() {
    static SystemReleases releases;
    return releases;
}
