/*
 * Decides the database's mode through one lazily opened connection and caches it for keepMs. read
 * asks the database once and sorts the result into five outcomes. current turns them into a mode
 * and keeps the last good mode through failures. While no mode is known, it backs off from a
 * failing database for keepMs.
 */
#include "SiteModeCache.h"

#include "app/ServerConfig.h"
#include "data/PgLogin.h"

#include <QSqlQuery>
#include <cstdio>

SiteModeCache::SiteModeCache(const DbUrl& database, int keepMs) : m_url(database), m_keepMs(keepMs) {}

SiteModeCache::Read SiteModeCache::read(QString* site)
{
    // Only PostgreSQL can be per-user; any other kind is shared without a query.
    if (m_url.kind != DbKind::Postgres)
        return Read::Shared;
    QString error;
    if (!m_db.isOpen() && !m_db.open(m_url, &error)) {
        std::fprintf(stderr, "pelmora-server: configuration page database: %s\n", qPrintable(error));
        std::fflush(stderr);
        // The probe tells a database no server answers for from other failures; current treats the
        // two differently.
        return PgLogin::probe(m_url) == PgLogin::Refusal::Unreachable ? Read::Unreachable : Read::Failed;
    }
    bool ok = false;
    const bool converted =
        m_db.scalar(QStringLiteral("SELECT to_regclass('t_pelmorasite') IS NOT NULL"), {}, &ok).toBool();
    if (!ok) {
        // Closing after a failed query makes the next read reopen the connection instead of
        // reusing this one.
        m_db.close();
        return Read::Failed;
    }
    if (!converted)
        return Read::Shared;
    // Only rows named mode or site are fetched, so any row that is not mode holds the site.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT Name, Value FROM T_PelmoraSite WHERE Name IN ('mode','site')"));
    if (!q.isActive()) {
        m_db.close();
        return Read::Failed;
    }
    QString mode;
    QString named;
    while (q.next()) {
        if (q.value(0).toString() == QLatin1String("mode"))
            mode = q.value(1).toString();
        else
            named = q.value(1).toString();
    }
    // A missing mode row counts as shared.
    if (mode.isEmpty() || mode == QLatin1String("shared"))
        return Read::Shared;
    // Example: mode per-user with a site that ServerConfig::isSite rejects, or mode set to any
    // other word, is Malformed.
    if (mode != QLatin1String("per-user") || !ServerConfig::isSite(named))
        return Read::Malformed;
    *site = named;
    return Read::PerUser;
}

SiteModeCache::Mode SiteModeCache::current(QString* site)
{
    // A database that cannot be reached is not asked again at every request: each try may wait for a time-out.
    if (!m_known && m_failedAt.isValid() && !m_failedAt.hasExpired(m_keepMs))
        return m_failedMode;
    // The database is read again when no mode is known, or once the last good read is older than
    // keepMs.
    if (!m_known || !m_readAt.isValid() || m_readAt.hasExpired(m_keepMs)) {
        QString named;
        const Read outcome = read(&named);
        switch (outcome) {
        case Read::Shared:
            m_known = true;
            m_mode = Mode::Shared;
            m_site.clear();
            break;
        case Read::PerUser:
            m_known = true;
            m_mode = Mode::PerUser;
            m_site = named;
            break;
        case Read::Malformed:
            // Malformed drops any earlier mode and sets no back-off, so the next call reads again.
            m_known = false;
            m_readAt.invalidate();
            return Mode::Unknown;
        case Read::Unreachable:
        case Read::Failed:
            if (!m_known) {
                m_failedMode = outcome == Read::Unreachable ? Mode::Shared : Mode::Unknown;
                m_failedAt.start();
                return m_failedMode;
            }
            // A failure while a mode is known falls through. The old mode and site stay, and the
            // restarted timer keeps them for another keepMs.
            break;
        }
        m_readAt.start();
    }
    *site = m_site;
    return m_mode;
}
