#pragma once

// Whether the GitHub tool on this computer holds a login.

#include <QString>

#include <variant>

struct StoreAuth {
    struct SignedIn {
        QString login;
        bool operator==(const SignedIn &) const = default;
    };
    /// Before the first refresh has looked.
    struct Unknown {
        bool operator==(const Unknown &) const = default;
    };
    /// The tool holds no token.
    struct SignedOut {
        bool operator==(const SignedOut &) const = default;
    };

    std::variant<SignedIn, Unknown, SignedOut> value = Unknown{};

    static StoreAuth signedIn(QString login) { return StoreAuth{SignedIn{std::move(login)}}; }
    static StoreAuth unknown() { return StoreAuth{Unknown{}}; }
    static StoreAuth signedOut() { return StoreAuth{SignedOut{}}; }

    template <class Case> bool is() const { return std::holds_alternative<Case>(value); }
    template <class Case> const Case *as() const { return std::get_if<Case>(&value); }

    /// The report's form: signedIn("ann"), unknown, signedOut.
    QString plainText() const;

    bool operator==(const StoreAuth &) const = default;
};
