#pragma once

#include <QString>
#include <QStringList>

class TestDb;

// A PostgreSQL test database converted by hand the way per-user mode leaves it, for the sign-in's tests: the site
// rows, a group role holding a desk's privileges (T_User without its Pwd column) and a role per account. Every role
// is named after a random site and dropped by the destructor.
class PerUserFixture
{
public:
    explicit PerUserFixture(TestDb& t) : m_t(t) {}
    ~PerUserFixture();

    // Creates the tables, rows and the group role; false with a reason.
    bool convert(QString* error);
    // An account with its role. Activated roles have the password and LOGIN unless locked; others have no
    // password and NOLOGIN, as the conversion leaves them.
    bool addAccount(const QString& code, const QString& password, bool locked, bool activated, QString* error);

    QString site() const { return m_site; }
    QString role(const QString& account) const;

private:
    bool run(const QString& statement, const QVariantList& params, QString* error);

    TestDb& m_t;
    QString m_site;
    QStringList m_roles;
};
