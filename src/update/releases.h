#pragma once

// Releases: where the app learns of a newer version and how it puts one in place. Abstract so that
// tests answer with releases of their own and need no signed app; the app uses `system()`: the
// release feed and the updater.
//
//     std::optional<GitHub::Release> latest = co_await releases.latest();
//     Updater::Preparation prepared = co_await releases.prepare(*latest);
//     if (prepared.app()) co_await releases.install(*prepared.app()); // ends the process

#include "update/release.h"
#include "update/updater.h"

#include <QCoroTask>

#include <filesystem>
#include <optional>

class Releases {
public:
    virtual ~Releases() = default;

    /// The newest release as the feed gives it; none for every failure.
    virtual QCoro::Task<std::optional<GitHub::Release>> latest() = 0;
    /// Downloads and checks `release` for installation over the running app.
    virtual QCoro::Task<Updater::Preparation> prepare(GitHub::Release release) = 0;
    /// Installs a prepared app, ending the process. Returns why not when it could not be put in
    /// place, and none when there is no installed app to replace.
    virtual QCoro::Task<std::optional<UpdateError>> install(std::filesystem::path app) = 0;

    /// The feed in the running app's Info.ini and the real updater.
    static Releases &system();
};
