/*
 * Scopes a service connection to one account. begin() checks per-user mode, opens a transaction,
 * looks the account's role up in T_AccountRole and switches to it with SET LOCAL together with the
 * acting-account setting. The destructor rolls back any transaction begin() opened, so both end
 * with the object.
 */
#include "data/ActingAccount.h"

#include "data/AccountRoles.h"
#include "data/Db.h"

#include <QRegularExpression>

ActingAccount::ActingAccount(Db& db, const QString& account) : m_db(db), m_account(account) {}

ActingAccount::~ActingAccount()
{
    if (m_open)
        m_db.rollback();
}

bool ActingAccount::begin(QString* error)
{
    bool perUser = false;
    if (!AccountRoles::perUser(m_db, &perUser, error))
        return false;
    if (!perUser)
        return true;
    if (!m_db.transaction()) {
        *error = m_db.lastError();
        return false;
    }
    // Set right after the transaction opens, so any later failure in begin() is still rolled back
    // by the destructor.
    m_open = true;
    bool ok = false;
    const QString role =
        m_db.scalar(QStringLiteral("SELECT RoleName FROM T_AccountRole WHERE UserCode=?"), {m_account}, &ok).toString();
    if (!ok) {
        *error = m_db.lastError();
        return false;
    }
    // The name goes into the statement's text: only names of the form the conversion makes are taken.
    static const QRegularExpression form(QStringLiteral("^pm_[0-9a-f]{8}_[0-9a-f]{16}$"));
    if (!form.match(role).hasMatch()) {
        *error = QStringLiteral("account %1 has no role").arg(m_account);
        return false;
    }
    if (!m_db.run(QStringLiteral("SET LOCAL ROLE ") + role) ||
        !m_db.run(QStringLiteral("SELECT set_config('pelmora.acting_account', ?, true)"), {m_account})) {
        *error = m_db.lastError();
        return false;
    }
    return true;
}
