/*
 * Keeps sessions in two hashes that must stay in step: token to entry, and each account's tokens
 * in creation order. Every removal goes through erase, which updates both. create drops expired
 * entries, ends sessions until there is room, then inserts a fresh unique token. touch checks
 * expiry on lookup and restarts the idle time. All times are milliseconds on one clock started at
 * construction.
 */
#include "PortalSessions.h"

#include <QRandomGenerator>

namespace {
// 256 bits from the system's random source, as 43 characters of base64url.
QByteArray newToken()
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}
} // namespace

// Both maxima are raised to at least 1: with 0, the room-making loops in create would look for a
// session that does not exist.
PortalSessions::PortalSessions(int timeoutSeconds, int lifetimeSeconds, int maxPerAccount, int maxSessions)
    : m_timeoutSeconds(timeoutSeconds), m_lifetimeSeconds(lifetimeSeconds), m_maxPerAccount(qMax(1, maxPerAccount)),
      m_maxSessions(qMax(1, maxSessions))
{
    m_clock.start();
}

bool PortalSessions::expired(const Entry& entry) const
{
    const qint64 now = m_clock.elapsed();
    // Reaching a limit exactly ends the session: with timeoutSeconds 900, an entry last used
    // 900000 ms ago has expired.
    return now - entry.lastUse >= qint64(m_timeoutSeconds) * 1000 ||
           now - entry.created >= qint64(m_lifetimeSeconds) * 1000;
}

QHash<QByteArray, PortalSessions::Entry>::iterator PortalSessions::erase(QHash<QByteArray, Entry>::iterator it)
{
    // The token leaves its account's list, and an emptied list leaves the map, so countOf never
    // counts ended sessions.
    const auto account = m_byAccount.find(it->usercode);
    if (account != m_byAccount.end()) {
        account->removeOne(it.key());
        if (account->isEmpty())
            m_byAccount.erase(account);
    }
    return m_sessions.erase(it);
}

void PortalSessions::dropExpired()
{
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (expired(it.value()))
            it = erase(it);
        else
            ++it;
    }
}

QByteArray PortalSessions::create(const QString& usercode, const QByteArray& stamp)
{
    // Expired sessions go first, so they never count against either limit.
    dropExpired();
    // The account's own oldest sessions make room first.
    while (countOf(usercode) >= m_maxPerAccount)
        erase(m_sessions.find(m_byAccount.value(usercode).constFirst()));
    // The store-wide cap ends the session idle longest, of any account, found by a full scan.
    while (m_sessions.size() >= m_maxSessions) {
        auto oldest = m_sessions.begin();
        for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        }
        erase(oldest);
    }
    QByteArray token = newToken();
    // A repeated token would overwrite a live session, so another is drawn until one is unused.
    while (m_sessions.contains(token))
        token = newToken();
    const qint64 now = m_clock.elapsed();
    m_sessions.insert(token, {usercode, stamp, now, now});
    // Appending keeps each account's list oldest first, which the per-account eviction above
    // relies on.
    m_byAccount[usercode].append(token);
    return token;
}

bool PortalSessions::touch(const QByteArray& token, Session* out)
{
    const auto it = m_sessions.find(token);
    if (it == m_sessions.end())
        return false;
    if (expired(it.value())) {
        erase(it);
        return false;
    }
    const qint64 now = m_clock.elapsed();
    it->lastUse = now;
    out->usercode = it->usercode;
    out->stamp = it->stamp;
    // Example: lifetime 43200 s, created 43000 s ago, timeout 1800 s: lifeLeft is 200000 ms, so
    // secondsLeft is min(1800, 200) = 200.
    const qint64 lifeLeft = qint64(m_lifetimeSeconds) * 1000 - (now - it->created);
    out->secondsLeft = static_cast<int>(qMin(qint64(m_timeoutSeconds), qMax(qint64(0), lifeLeft / 1000)));
    return true;
}

void PortalSessions::remove(const QByteArray& token)
{
    const auto it = m_sessions.find(token);
    if (it != m_sessions.end())
        erase(it);
}

int PortalSessions::countOf(const QString& usercode) const
{
    const auto it = m_byAccount.constFind(usercode);
    return it == m_byAccount.constEnd() ? 0 : static_cast<int>(it->size());
}
