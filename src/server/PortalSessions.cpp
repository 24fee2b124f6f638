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

PortalSessions::PortalSessions(int timeoutSeconds, int maxSessions)
    : m_timeoutSeconds(timeoutSeconds), m_maxSessions(qMax(1, maxSessions))
{
    m_clock.start();
}

bool PortalSessions::expired(const Entry& entry) const
{
    return m_clock.elapsed() - entry.lastUse >= qint64(m_timeoutSeconds) * 1000;
}

void PortalSessions::dropExpired()
{
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (expired(it.value()))
            it = m_sessions.erase(it);
        else
            ++it;
    }
}

QByteArray PortalSessions::create(const QString& usercode)
{
    dropExpired();
    while (m_sessions.size() >= m_maxSessions) {
        auto oldest = m_sessions.begin();
        for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        }
        m_sessions.erase(oldest);
    }
    QByteArray token = newToken();
    while (m_sessions.contains(token))
        token = newToken();
    m_sessions.insert(token, {usercode, m_clock.elapsed()});
    return token;
}

QString PortalSessions::touch(const QByteArray& token)
{
    const auto it = m_sessions.find(token);
    if (it == m_sessions.end())
        return {};
    if (expired(it.value())) {
        m_sessions.erase(it);
        return {};
    }
    it->lastUse = m_clock.elapsed();
    return it->usercode;
}

void PortalSessions::remove(const QByteArray& token)
{
    m_sessions.remove(token);
}
