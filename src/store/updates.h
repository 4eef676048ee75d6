#pragma once

// Updates: offers a newer release of the app in the store's `update` and installs the one on
// offer. Reports only through the store's fields (`update`, `updating`, `updateError`, `flash`).

#include "store/refresh_partners.h"
#include "update/releases.h"

#include <QCoroTask>

class Store;

class Updates final : public UpdateCheck {
public:
    Updates(Store &store, Releases &releases);
    Updates(const Updates &) = delete;
    Updates &operator=(const Updates &) = delete;

    /// Reads the release feed and offers a newer release in `update`, or withdraws the offer.
    /// `manual`: the person asked, so `flash` says what came of it; an automatic check (after a
    /// refresh) never touches `flash`.
    QCoro::Task<> checkForUpdates(bool manual) override;
    /// The footer's update button: prepares the offered release and installs it, which ends the
    /// process; a failure shows in `updateError`. Nothing without an offer or while one is being
    /// prepared.
    QCoro::Task<> installUpdate();

private:
    Store &store_;
    Releases &releases_;
};
