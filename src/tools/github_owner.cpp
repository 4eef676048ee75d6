/*
 * Keeps the owner in `Defaults` under "owner" and checks each login with one anchored pattern.
 * Both the reader and the writer apply the check, so a bad stored value reads as no owner.
 */
#include "tools/github_owner.h"

#include "platform/defaults.h"

#include <QRegularExpression>

namespace GitHub {
namespace {

const QString ownerKey = QStringLiteral("owner");

} // namespace

bool isValidLogin(const QString &login) {
    // Anchored at the very end: "$" alone would also accept a trailing line feed.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9_-]{0,99}")));
    return pattern.match(login).hasMatch();
}

QString org() {
    const std::optional<QString> stored = Defaults::string(ownerKey);
    // The bad value stays stored, but no call ever sees it.
    if (!stored || !isValidLogin(*stored)) return QString();
    return *stored;
}

bool setOwner(const std::optional<QString> &owner) {
    if (!owner || owner->isEmpty()) {
        Defaults::remove(ownerKey);
        return true;
    }
    if (!isValidLogin(*owner)) return false;
    Defaults::set(ownerKey, *owner);
    return true;
}

QString webAddress(const QString &owner, const QString &name) {
    return QStringLiteral("https://github.com/") + owner + u'/' + name;
}

} // namespace GitHub
