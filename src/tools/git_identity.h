#pragma once

#include "tools/github_models.h"

#include <QString>

namespace Git {

/// The author the app commits as when git knows no e-mail address for the folder: the signed-in
/// GitHub person, with GitHub's private address so no real address is published.
struct Identity {
    QString name;
    QString email;

    /// The display name, else the login; the account's no-reply address.
    static Identity of(const GitHubUser &user) {
        const QString shown = user.name && !user.name->isEmpty() ? *user.name : user.login;
        return {shown, user.noReplyEmail()};
    }

    bool operator==(const Identity &) const = default;
};

} // namespace Git
