#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QString>

// The portal's signed-in sessions, kept in memory: a random token (the cookie's value) names the account. A
// session ends after `timeoutSeconds` without a request, at sign-out, or when the server stops. The number of
// sessions is bounded; the one unused for the longest time makes room for a new one.
class PortalSessions
{
public:
    explicit PortalSessions(int timeoutSeconds, int maxSessions = 10000);

    // A new session for the account; returns its token.
    QByteArray create(const QString& usercode);
    // The account of a live session, its idle time restarted; empty when the token names none (or it expired).
    QString touch(const QByteArray& token);
    void remove(const QByteArray& token);
    int count() const { return m_sessions.size(); }
    int timeoutSeconds() const { return m_timeoutSeconds; }

private:
    struct Entry
    {
        QString usercode;
        qint64 lastUse = 0; // ms on m_clock
    };
    void dropExpired();
    bool expired(const Entry& entry) const;

    int m_timeoutSeconds;
    int m_maxSessions;
    QElapsedTimer m_clock;
    QHash<QByteArray, Entry> m_sessions;
};
