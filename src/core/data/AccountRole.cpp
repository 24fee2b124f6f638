/*
 * Builds per-user role names by fixed string rules; lower-casing before the hash gives account
 * codes that differ only in case one role name.
 */
#include "data/AccountRole.h"

#include <QCryptographicHash>

namespace AccountRole {

QString roleName(const QString& site, const QString& account)
{
    const QByteArray digest = QCryptographicHash::hash(account.toLower().toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("pm_") + site + QLatin1Char('_') + QString::fromLatin1(digest.toHex().left(16));
}

QString groupName(const QString& site)
{
    return QStringLiteral("pm_") + site + QStringLiteral("_users");
}

} // namespace AccountRole
