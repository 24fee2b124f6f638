#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QString>

// The portal's signed-in sessions, kept in memory: a random token (the cookie's value) names the account and the
// stamp of its stored state (password and lock) at sign-in, which every page compares with the state now. A
// session ends after `timeoutSeconds` without a request, `lifetimeSeconds` after its sign-in whatever its use, at
// sign-out, or when the server stops. An account holds at most `maxPerAccount` sessions: a new one ends that
// account's oldest, never another account's. The whole store is bounded too; the session unused for the longest
// time makes room there.
class PortalSessions
{
public:
    struct Session
    {
        QString usercode;
        QByteArray stamp;
        int secondsLeft = 0; // until the idle time or the lifetime ends, whichever comes first
    };

    PortalSessions(int timeoutSeconds, int lifetimeSeconds, int maxPerAccount = 8, int maxSessions = 10000);

    // A new session for the account; returns its token.
    QByteArray create(const QString& usercode, const QByteArray& stamp);
    // The live session of a token, its idle time restarted; false when the token names none (or it ended).
    bool touch(const QByteArray& token, Session* out);
    void remove(const QByteArray& token);
    int count() const { return static_cast<int>(m_sessions.size()); }
    // Live sessions of one account.
    int countOf(const QString& usercode) const;
    int timeoutSeconds() const { return m_timeoutSeconds; }

private:
    struct Entry
    {
        QString usercode;
        QByteArray stamp;
        qint64 created = 0; // ms on m_clock
        qint64 lastUse = 0;
    };
    void dropExpired();
    bool expired(const Entry& entry) const;
    QHash<QByteArray, Entry>::iterator erase(QHash<QByteArray, Entry>::iterator it);

    int m_timeoutSeconds;
    int m_lifetimeSeconds;
    int m_maxPerAccount;
    int m_maxSessions;
    QElapsedTimer m_clock;
    QHash<QByteArray, Entry> m_sessions;
    QHash<QString, QList<QByteArray>> m_byAccount; // tokens of each account, oldest first
};
