/*
 * Renders the sign-in state for the report: signedIn with the quoted login, unknown or signedOut.
 */
#include "store/store_auth.h"

#include "tools/plain_text.h"

QString StoreAuth::plainText() const {
    if (const SignedIn *s = as<SignedIn>()) return QStringLiteral("signedIn(") + PlainText::quoted(s->login) + u')';
    if (is<Unknown>()) return QStringLiteral("unknown");
    return QStringLiteral("signedOut");
}
