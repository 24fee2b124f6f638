#pragma once

#include "data/Db.h"

#include <QElapsedTimer>
#include <QString>

// The database's mode as the configuration page needs it, read through the server's own connection (the service
// account) and kept a short while. T_PelmoraSite rows mode=per-user and site=<8 hex digits> make per-user mode; no
// such table is shared mode; SQLite is always shared.
class SiteModeCache
{
public:
    enum class Mode {
        Shared,
        PerUser,
        Unknown, // not readable now and not known from before, or malformed: the page is not served
    };

    explicit SiteModeCache(const DbUrl& database, int keepMs = 2000);

    // The mode now; *site receives the site in per-user mode. When the database cannot be read, the mode last read
    // stays in force. Before any was read, a database that no server answers for is taken as shared (its clients
    // cannot reach it either); any other failure is Unknown, so that the service password is never handed out for
    // a database whose mode is not known.
    Mode current(QString* site);

private:
    enum class Read { Shared, PerUser, Malformed, Unreachable, Failed };
    Read read(QString* site);

    DbUrl m_url;
    Db m_db;
    int m_keepMs;
    QElapsedTimer m_readAt;
    QElapsedTimer m_failedAt; // the last failed read while no mode was known
    Mode m_failedMode = Mode::Unknown;
    bool m_known = false;
    Mode m_mode = Mode::Shared;
    QString m_site;
};
