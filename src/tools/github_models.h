#pragma once

// What GitHub tells us, as plain values. Decoding lives with the calls that fetch them.

#include <QString>

#include <cstdint>
#include <optional>

/// One repository of the owner, as `gh repo list` prints it.
struct RemoteRepo {
    struct Branch {
        QString name;
        bool operator==(const Branch &) const = default;
    };
    QString name;
    bool isArchived = false;
    /// The web address; also the clone address.
    QString url;
    std::optional<Branch> defaultBranchRef;

    std::optional<QString> defaultBranch() const {
        if (!defaultBranchRef) return std::nullopt;
        return defaultBranchRef->name;
    }
    bool operator==(const RemoteRepo &) const = default;
};

/// Where a repository is on GitHub, as GitHub spells its owner and name.
struct RepoAddress {
    QString owner;
    QString name;
    bool operator==(const RepoAddress &) const = default;
};

/// The signed-in person, as `gh api user` prints it.
struct GitHubUser {
    QString login;
    std::int64_t id = 0;
    std::optional<QString> name;

    /// GitHub's private commit address for the account.
    QString noReplyEmail() const {
        return QString::number(id) + u'+' + login + QStringLiteral("@users.noreply.github.com");
    }
    bool operator==(const GitHubUser &) const = default;
};

namespace GitHub {

/// One choice offered as owner: the person's own account or one of their organizations.
struct Account {
    QString login;
    bool isPersonal = false;
    bool operator==(const Account &) const = default;
};

} // namespace GitHub
