#include "maintenance/DatabaseBackup.h"

#include "data/Db.h"
#include "data/KillPoint.h"
#include "maintenance/Schema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// --- files -------------------------------------------------------------------------------------------------

bool syncPath(const QString& path, QString* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        *error = QStringLiteral("cannot flush %1 to disk: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

// A name beside target for the file being written; the file is renamed to target once it is complete.
QString partialName(const QString& target)
{
    const QFileInfo fi(target);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() +
           QStringLiteral(".partial-%1").arg(QCoreApplication::applicationPid());
}

// Removes what killed runs left beside target (their process is gone), then creates this run's file empty and
// readable by this account only, before a byte of the database is in it: a backup holds every document and the
// password hashes. The writers (VACUUM INTO, pg_dump) take an empty file and keep its mode.
bool preparePartial(const QString& target, QString* partial, QString* error)
{
    for (const QString& path : DatabaseBackup::leftovers(target))
        QFile::remove(path);
    *partial = partialName(target);
    QFile::remove(*partial);
    const int fd = ::open(QFile::encodeName(*partial).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = QStringLiteral("cannot create %1: %2").arg(*partial, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ::close(fd);
    return true;
}

// Flushes the finished file, renames it over target and flushes the directory, so that after a crash the
// target is either the previous file or the complete new one.
Outcome publish(const QString& partial, const QString& target, mode_t mode = 0600)
{
    QString error;
    // A backup holds every document and the password hashes: for the operator's account only.
    ::chmod(QFile::encodeName(partial).constData(), mode);
    if (!syncPath(partial, &error)) {
        QFile::remove(partial);
        return Outcome::failed(error);
    }
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(partial);
        return Outcome::failed(QStringLiteral("cannot rename %1 to %2: %3").arg(partial, target, reason));
    }
    if (!syncPath(QFileInfo(target).absolutePath(), &error))
        return Outcome::failed(error);
    return Outcome::done();
}

Outcome checkOutputDirectory(const QString& outFile)
{
    if (outFile.isEmpty())
        return Outcome::refused(QStringLiteral("no output file given"));
    const QFileInfo fi(outFile);
    if (!fi.absoluteDir().exists())
        return Outcome::refused(QStringLiteral("the directory %1 does not exist").arg(fi.absolutePath()));
    if (fi.isDir())
        return Outcome::refused(QStringLiteral("%1 is a directory; give a file name").arg(outFile));
    return Outcome::done();
}

QString sizeText(qint64 bytes)
{
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KiB").arg(double(bytes) / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 MiB").arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

// --- SQLite ------------------------------------------------------------------------------------------------

// One native SQLite connection, closed when it goes.
class Sqlite
{
public:
    ~Sqlite() { close(); }
    void close()
    {
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    bool open(const QString& path, int flags, QString* error)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) != SQLITE_OK) {
            *error = QStringLiteral("cannot open %1: %2").arg(path, message());
            return false;
        }
        // Writers hold their lock only for one file's transaction; a copy waits for it instead of failing.
        sqlite3_busy_timeout(m_db, 60000);
        sqlite3_extended_result_codes(m_db, 1);
        return true;
    }
    sqlite3* handle() const { return m_db; }
    QString message() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory"); }
    // Runs one statement with an optional text parameter; the rows' first column comes back in rows.
    bool run(const char* sql, QString* error, QStringList* rows = nullptr, const QString& parameter = QString())
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            *error = message();
            return false;
        }
        if (!parameter.isNull()) {
            const QByteArray bytes = parameter.toUtf8();
            sqlite3_bind_text(stmt, 1, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (rows)
                *rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) {
            *error = message();
            return false;
        }
        return true;
    }
    // Tables and views other than SQLite's own.
    bool tables(QStringList* names, QString* error)
    {
        return run("SELECT name FROM sqlite_master WHERE type IN('table','view') AND name NOT LIKE 'sqlite_%' "
                   "ORDER BY name",
                   error, names);
    }

private:
    sqlite3* m_db = nullptr;
};

bool holdsPelmoraTables(const QStringList& tables)
{
    for (const QString& t : tables) {
        if (t.compare(QLatin1String("T_FileInfo"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// quick_check of an open file: "ok" or the first problems it names.
bool quickCheck(Sqlite& db, QString* error)
{
    QStringList rows;
    if (!db.run("PRAGMA quick_check", error, &rows))
        return false;
    if (rows != QStringList{QStringLiteral("ok")}) {
        *error = rows.mid(0, 3).join(QStringLiteral("; "));
        return false;
    }
    return true;
}

QString countDocuments(Sqlite& db)
{
    QString error;
    QStringList rows;
    if (!db.run("SELECT COUNT(*) FROM T_FileInfo", &error, &rows) || rows.isEmpty())
        return QStringLiteral("?");
    return rows.first();
}

Outcome backupSqlite(const DbUrl& url, const QString& outFile)
{
    if (!QFileInfo(url.path).isFile())
        return Outcome::failed(QStringLiteral("there is no database file %1").arg(url.path));
    QString error;
    Sqlite source;
    if (!source.open(url.path, SQLITE_OPEN_READONLY, &error))
        return Outcome::failed(error);
    QStringList tables;
    if (!source.tables(&tables, &error))
        return Outcome::failed(QStringLiteral("cannot read %1: %2").arg(url.displayText(), error));
    if (!holdsPelmoraTables(tables))
        return Outcome::refused(QStringLiteral("%1 holds no Pelmora tables").arg(url.displayText()));

    QString partial;
    if (!preparePartial(outFile, &partial, &error))
        return Outcome::failed(error);
    // One read transaction over the whole copy: in WAL mode the clients go on writing meanwhile and the copy
    // shows the database as it was when it began.
    KillPoint::reach();
    if (!source.run("VACUUM INTO ?", &error, nullptr, partial)) {
        QFile::remove(partial);
        return Outcome::failed(QStringLiteral("the copy of %1 failed: %2").arg(url.displayText(), error));
    }
    QString documents;
    {
        // A backup is one self-contained file: no write-ahead log beside it.
        Sqlite copy;
        if (!copy.open(partial, SQLITE_OPEN_READWRITE, &error) || !copy.run("PRAGMA journal_mode=DELETE", &error) ||
            !quickCheck(copy, &error)) {
            QFile::remove(partial);
            return Outcome::failed(QStringLiteral("the copy of %1 does not check: %2").arg(url.displayText(), error));
        }
        documents = countDocuments(copy);
    }
    const qint64 bytes = QFileInfo(partial).size();
    KillPoint::reach();
    const Outcome published = publish(partial, outFile);
    if (!published.ok())
        return published;
    return Outcome::done(QStringLiteral("backup of %1 written to %2 (%3 document rows, %4)")
                             .arg(url.displayText(), outFile, documents, sizeText(bytes)));
}

void removeSqliteFiles(const QString& path)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// Adds what this version's schema has beyond an older backup's (the content checksums of older backups stay
// unknown).
bool upgradeRestored(const DbUrl& url, QString* error)
{
    Db db;
    return db.open(url, error) && Schema::upgrade(db, error);
}

Outcome restoreSqlite(const DbUrl& url, const QString& inFile, const DatabaseBackup::Check& check)
{
    QString error;
    Sqlite source;
    if (!source.open(inFile, SQLITE_OPEN_READONLY, &error))
        return Outcome::refused(error);
    QStringList tables;
    if (!source.tables(&tables, &error))
        return Outcome::refused(QStringLiteral("%1 cannot be read as a database: %2").arg(inFile, error));
    if (!holdsPelmoraTables(tables))
        return Outcome::refused(QStringLiteral("%1 is not a backup of a Pelmora database").arg(inFile));
    if (!quickCheck(source, &error))
        return Outcome::refused(QStringLiteral("%1 is damaged: %2").arg(inFile, error));

    const QFileInfo targetInfo(url.path);
    const bool existed = targetInfo.exists();
    if (existed && targetInfo.size() > 0) {
        Sqlite target;
        QStringList present;
        if (!target.open(url.path, SQLITE_OPEN_READONLY, &error) || !target.tables(&present, &error))
            return Outcome::failed(QStringLiteral("cannot read %1: %2").arg(url.displayText(), error));
        if (!present.isEmpty()) {
            QStringList shown = present.mid(0, 5);
            if (present.size() > shown.size())
                shown << QStringLiteral("...");
            return Outcome::refused(QStringLiteral("the database %1 is not empty (it holds %2); a backup is restored "
                                                   "only into an empty database; nothing was changed")
                                        .arg(url.displayText(), shown.join(QStringLiteral(", "))));
        }
    }
    if (!targetInfo.absoluteDir().exists())
        return Outcome::refused(QStringLiteral("the directory %1 does not exist").arg(targetInfo.absolutePath()));

    // The database is built and checked under a temporary name beside the target and renamed over it at the end:
    // a restore that is killed or fails leaves the target as it was (a killed one also leaves its file, owner-only,
    // which the next run removes).
    QString partial;
    if (!preparePartial(url.path, &partial, &error))
        return Outcome::failed(error);
    const auto undo = [&](const QString& reason) {
        removeSqliteFiles(partial);
        return Outcome::failed(reason);
    };
    QString documents;
    {
        Sqlite target;
        if (!target.open(partial, SQLITE_OPEN_READWRITE, &error))
            return undo(error);
        sqlite3_backup* copy = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
        if (!copy)
            return undo(QStringLiteral("cannot restore into %1: %2").arg(url.displayText(), target.message()));
        KillPoint::reach();
        const int rc = sqlite3_backup_step(copy, -1);
        sqlite3_backup_finish(copy);
        KillPoint::reach();
        if (rc != SQLITE_DONE)
            return undo(QStringLiteral("the restore into %1 failed: %2").arg(url.displayText(), target.message()));
        if (!quickCheck(target, &error))
            return undo(QStringLiteral("the restored %1 does not check: %2").arg(url.displayText(), error));
        documents = countDocuments(target);
    }
    DbUrl restored = url;
    restored.path = partial;
    if (!upgradeRestored(restored, &error))
        return undo(QStringLiteral("cannot bring the restored %1 up to date: %2").arg(url.displayText(), error));
    if (check) {
        const Outcome checked = check(restored);
        if (!checked.ok())
            return undo(QStringLiteral("nothing was restored: %1").arg(checked.message));
    }
    {
        // Clients read while others write: the journal mode init-db sets, switched on only now, since the check's
        // read-only connection would leave the log files of a WAL database behind.
        Sqlite target;
        if (!target.open(partial, SQLITE_OPEN_READWRITE, &error) || !target.run("PRAGMA journal_mode=WAL", &error))
            return undo(QStringLiteral("cannot finish the restored %1: %2").arg(url.displayText(), error));
    }
    // An existing empty target keeps its permissions; a new one is its owner's alone, as a backup is.
    mode_t mode = 0600;
    struct stat st;
    if (existed && ::stat(QFile::encodeName(url.path).constData(), &st) == 0) {
        mode = st.st_mode & 07777;
        if (::chown(QFile::encodeName(partial).constData(), uid_t(-1), st.st_gid) != 0) {
            // Not in the file's group: the restored file keeps the operator's.
        }
    }
    // The target holds no table, so its journal files hold nothing either; left beside the new file they would be
    // taken for its own.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(url.path + QLatin1String(suffix));
    KillPoint::reach();
    const Outcome published = publish(partial, url.path, mode);
    if (!published.ok()) {
        removeSqliteFiles(partial);
        return published;
    }
    return Outcome::done(
        QStringLiteral("%1 restored into %2 (%3 document rows)").arg(inFile, url.displayText(), documents));
}

// --- PostgreSQL --------------------------------------------------------------------------------------------

QString quoteConnValue(const QString& value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The connection for pg_dump and pg_restore, without the password (which goes through a password file).
QString connInfo(const DbUrl& url)
{
    QStringList parts{QStringLiteral("host=") + quoteConnValue(url.host),
                      QStringLiteral("port=") + QString::number(url.port),
                      QStringLiteral("dbname=") + quoteConnValue(url.dbName)};
    if (!url.user.isEmpty())
        parts << QStringLiteral("user=") + quoteConnValue(url.user);
    parts << url.connectOptions();
    return parts.join(QLatin1Char(' '));
}

QString escapePassFileField(const QString& value)
{
    QString out = value;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return out;
}

// Runs a PostgreSQL program. The URL's password reaches it in a password file readable by this account only,
// never on the command line or in the environment (both are visible to other users of the machine).
class PgTool
{
public:
    explicit PgTool(const DbUrl& url) : m_url(url) {}

    // True when the last program run was ended from outside (killed) rather than finishing with a status.
    bool wasEnded() const { return m_ended; }

    bool run(const QString& name, const QStringList& args, QString* output, QString* error)
    {
        m_ended = false;
        const QString program = DatabaseBackup::pgProgram(name);
        if (program.isEmpty()) {
            *error = QStringLiteral("%1 was not found (install the PostgreSQL client programs, or set PELMORA_PG_BIN "
                                    "to their directory)")
                         .arg(name);
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("PGPASSWORD"));
        if (!m_url.password.isEmpty()) {
            if (!m_passFile.isOpen()) {
                m_passFile.setFileTemplate(QDir::tempPath() + QStringLiteral("/pelmora-pgpass-XXXXXX"));
                // QTemporaryFile creates the file with mode 0600.
                if (!m_passFile.open()) {
                    *error = QStringLiteral("cannot write a password file: %1").arg(m_passFile.errorString());
                    return false;
                }
                m_passFile.write(QByteArrayLiteral("*:*:*:*:") + escapePassFileField(m_url.password).toUtf8() + '\n');
                m_passFile.flush();
            }
            env.insert(QStringLiteral("PGPASSFILE"), m_passFile.fileName());
        }
        QProcess p;
        p.setProcessEnvironment(env);
        // The program ends with the command: a killed backup's dump or restore must not go on alone. A command
        // killed before the child asked for that leaves it another parent: then the child goes at once.
        const pid_t parent = ::getpid();
        p.setChildProcessModifier([parent] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(127);
        });
        p.setProgram(program);
        p.setArguments(args);
        p.start();
        if (!p.waitForStarted()) {
            *error = QStringLiteral("cannot start %1: %2").arg(program, p.errorString());
            return false;
        }
        // A command killed here leaves its child at work.
        KillPoint::reach();
        p.closeWriteChannel();
        p.waitForFinished(-1);
        if (output)
            *output = QString::fromUtf8(p.readAllStandardOutput());
        const QString messages = QString::fromUtf8(p.readAllStandardError()).trimmed();
        if (p.exitStatus() != QProcess::NormalExit) {
            m_ended = true;
            *error = QStringLiteral("%1 was ended before it finished%2")
                         .arg(name, messages.isEmpty() ? QString() : QStringLiteral(": ") + messages);
            return false;
        }
        if (p.exitCode() != 0) {
            *error = QStringLiteral("%1 failed: %2")
                         .arg(name, messages.isEmpty() ? QStringLiteral("exit status %1").arg(p.exitCode()) : messages);
            return false;
        }
        return true;
    }

private:
    DbUrl m_url;
    QTemporaryFile m_passFile;
    bool m_ended = false;
};

Outcome backupPostgres(const DbUrl& url, const QString& outFile)
{
    QString error;
    QString documents = QStringLiteral("?");
    {
        Db db;
        if (!db.openReadOnly(url, &error))
            return Outcome::failed(error);
        if (!Schema::hasTables(db, &error))
            return error.isEmpty()
                       ? Outcome::refused(QStringLiteral("%1 holds no Pelmora tables").arg(url.displayText()))
                       : Outcome::failed(error);
        documents = db.scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo")).toString();
    }
    QString partial;
    if (!preparePartial(outFile, &partial, &error))
        return Outcome::failed(error);
    PgTool tool(url);
    // One snapshot for the whole dump: the copy is consistent while clients go on writing. The chunks are
    // mostly compressed office files, written by the dump as hexadecimal text: the lightest compression takes
    // the hex back to about the bytes' size at half the time of the default level (measured: 28.6 MiB of
    // content, level 6 9.7 s and 36.1 MiB, level 1 4.5 s and 37.0 MiB, none 1.4 s and 63.4 MiB).
    if (!tool.run(QStringLiteral("pg_dump"),
                  {QStringLiteral("--format=custom"), QStringLiteral("--compress=1"), QStringLiteral("--no-password"),
                   QStringLiteral("--file"), partial, QStringLiteral("--dbname"), connInfo(url)},
                  nullptr, &error)) {
        QFile::remove(partial);
        return Outcome::failed(error);
    }
    if (!tool.run(QStringLiteral("pg_restore"), {QStringLiteral("--list"), partial}, nullptr, &error)) {
        QFile::remove(partial);
        return Outcome::failed(QStringLiteral("the dump of %1 cannot be read back: %2").arg(url.displayText(), error));
    }
    const qint64 bytes = QFileInfo(partial).size();
    const Outcome published = publish(partial, outFile);
    if (!published.ok())
        return published;
    return Outcome::done(QStringLiteral("backup of %1 written to %2 (about %3 document rows when it began, %4)")
                             .arg(url.displayText(), outFile, documents, sizeText(bytes)));
}

// Holds the restore's session lock while it lives: a second restore into the same database waits for none and is
// refused, and a killed restore's lock goes with its connection.
constexpr qint64 kRestoreLock = 0x50656c6d52737472; // "PelmRstr"

QString quoteIdentifier(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

Outcome restorePostgres(const DbUrl& url, const QString& inFile, const DatabaseBackup::Check& check)
{
    QString error;
    Db guard;
    if (!guard.open(url, &error))
        return Outcome::failed(error);
    bool ok = false;
    const QVariant locked = guard.scalar(QStringLiteral("SELECT pg_try_advisory_lock(?)"), {kRestoreLock}, &ok);
    if (!ok)
        return Outcome::failed(guard.lastError());
    if (!locked.toBool())
        return Outcome::refused(DatabaseBackup::restoreRunningText(url));
    QStringList present;
    if (!Schema::presentTables(guard, &present, &error))
        return Outcome::failed(error);
    const bool unfinished = present.contains(DatabaseBackup::unfinishedMark(), Qt::CaseInsensitive);
    if (!present.isEmpty() && !unfinished) {
        QStringList shown = present.mid(0, 5);
        if (present.size() > shown.size())
            shown << QStringLiteral("...");
        return Outcome::refused(QStringLiteral("the database %1 is not empty (it holds %2); a backup is restored "
                                               "only into an empty database; nothing was changed")
                                    .arg(url.displayText(), shown.join(QStringLiteral(", "))));
    }
    PgTool tool(url);
    QString toc;
    if (!tool.run(QStringLiteral("pg_restore"), {QStringLiteral("--list"), inFile}, &toc, &error))
        return tool.wasEnded()
                   ? Outcome::failed(QStringLiteral("nothing was restored: %1").arg(error))
                   : Outcome::refused(QStringLiteral("%1 is not a readable PostgreSQL backup: %2").arg(inFile, error));
    bool pelmora = false;
    QStringList kept;
    for (const QString& line : toc.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String(" TABLE ")) &&
            line.contains(QLatin1String(" t_fileinfo "), Qt::CaseInsensitive))
            pelmora = true;
        // The comment on an extension belongs to the extension's owner (a superuser): the database's own role
        // cannot set it, and it carries nothing of ours.
        if (line.contains(QLatin1String(" COMMENT - EXTENSION ")))
            continue;
        kept << line;
    }
    if (!pelmora)
        return Outcome::refused(QStringLiteral("%1 is not a backup of a Pelmora database").arg(inFile));
    QTemporaryFile list(QDir::tempPath() + QStringLiteral("/pelmora-restore-list-XXXXXX"));
    if (!list.open() || list.write(kept.join(QLatin1Char('\n')).toUtf8()) < 0 || !list.flush())
        return Outcome::failed(QStringLiteral("cannot write the restore list: %1").arg(list.errorString()));

    QString cleared;
    if (unfinished) {
        // What an interrupted restore left (its lock is gone, so it is not running): every table it made goes,
        // in one transaction, and the restore starts again.
        QStringList names;
        for (const QString& t : present)
            names << quoteIdentifier(t);
        if (!guard.run(QStringLiteral("DROP TABLE IF EXISTS %1 CASCADE").arg(names.join(QStringLiteral(", ")))))
            return Outcome::failed(QStringLiteral("cannot clear what an interrupted restore left in %1: %2")
                                       .arg(url.displayText(), guard.lastError()));
        cleared = QCoreApplication::translate("DatabaseBackup", "已清除之前中断的恢复留在 %1 中的内容；")
                      .arg(url.displayText());
    }
    // Marks the database until the restored content has been checked: a restore killed on the way leaves a
    // database that fsck and the next restore name as unfinished.
    if (!guard.run(
            QStringLiteral("CREATE TABLE %1 (Source TEXT, Started TEXT)").arg(DatabaseBackup::unfinishedMark())) ||
        !guard.run(QStringLiteral("INSERT INTO %1 VALUES(?, ?)").arg(DatabaseBackup::unfinishedMark()),
                   {inFile, QDateTime::currentDateTime().toString(Qt::ISODate)}))
        return Outcome::failed(guard.lastError());
    const auto unmark = [&]() {
        return guard.run(QStringLiteral("DROP TABLE IF EXISTS %1").arg(DatabaseBackup::unfinishedMark()));
    };
    // One transaction: a failure part way leaves the database as empty as it was.
    if (!tool.run(QStringLiteral("pg_restore"),
                  {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                   QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"),
                   QStringLiteral("--no-password"), QStringLiteral("--use-list"), list.fileName(),
                   QStringLiteral("--dbname"), connInfo(url), inFile},
                  nullptr, &error)) {
        unmark();
        return Outcome::failed(QStringLiteral("nothing was restored: %1").arg(error));
    }
    // A restored database has no planner statistics until autovacuum comes round. Only our tables: the database's
    // role may not analyze the catalogues.
    for (const QString& table : Schema::tableNames())
        guard.run(QStringLiteral("ANALYZE ") + table);
    const QString documents = guard.scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo")).toString();
    if (!Schema::upgrade(guard, &error))
        return Outcome::failed(QCoreApplication::translate("DatabaseBackup", "%1 已恢复，但无法更新到本版本：%2；%3")
                                   .arg(url.displayText(), error, DatabaseBackup::unfinishedText(url)));
    if (check) {
        const Outcome checked = check(url);
        if (!checked.ok())
            return Outcome::failed(QCoreApplication::translate("DatabaseBackup", "%1 已恢复，但无法检查：%2；%3")
                                       .arg(url.displayText(), checked.message, DatabaseBackup::unfinishedText(url)));
    }
    if (!unmark())
        return Outcome::failed(guard.lastError());
    return Outcome::done(cleared +
                         QStringLiteral("%1 restored into %2 (%3 document rows)")
                             .arg(inFile, url.displayText(), documents.isEmpty() ? QStringLiteral("?") : documents));
}

QString kindName(DatabaseBackup::FileKind kind)
{
    return kind == DatabaseBackup::FileKind::Sqlite ? QStringLiteral("an SQLite database")
                                                    : QStringLiteral("a PostgreSQL database");
}

} // namespace

namespace DatabaseBackup {

FileKind fileKind(const QString& path)
{
    QFile f(path);
    if (!f.exists())
        return FileKind::Missing;
    if (!f.open(QIODevice::ReadOnly))
        return FileKind::Unknown;
    const QByteArray head = f.read(16);
    if (head == QByteArray("SQLite format 3\0", 16))
        return FileKind::Sqlite;
    if (head.startsWith("PGDMP"))
        return FileKind::PgCustom;
    return FileKind::Unknown;
}

QString pgProgram(const QString& name)
{
    const QString dir = qEnvironmentVariable("PELMORA_PG_BIN");
    if (!dir.isEmpty())
        return QStandardPaths::findExecutable(name, {dir});
    return QStandardPaths::findExecutable(name);
}

Outcome backup(const DbUrl& url, const QString& outFile)
{
    const Outcome place = checkOutputDirectory(outFile);
    if (!place.ok())
        return place;
    if (url.kind == DbKind::Sqlite) {
        // Renamed over the live file, the copy would pull the database away from under its clients.
        const QString database = QFileInfo(url.path).absoluteFilePath();
        const QString target = QFileInfo(outFile).absoluteFilePath();
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            const QString file = database + suffix;
            if (target == file || (QFileInfo::exists(target) &&
                                   QFileInfo(target).canonicalFilePath() == QFileInfo(file).canonicalFilePath()))
                return Outcome::refused(
                    QStringLiteral("%1 is the database's own file; write the backup elsewhere").arg(outFile));
        }
        return backupSqlite(url, outFile);
    }
    return backupPostgres(url, outFile);
}

QStringList leftovers(const QString& target)
{
    const QFileInfo fi(target);
    const QString prefix = QStringLiteral(".") + fi.fileName() + QStringLiteral(".partial-");
    const QDir dir(fi.absolutePath());
    QStringList found;
    for (const QString& name : dir.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System)) {
        // The process id, then perhaps SQLite's "-journal", "-wal" or "-shm" of a restore's file.
        const QString digits = name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0);
        bool ok = false;
        const qint64 pid = digits.toLongLong(&ok);
        if (ok && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            found << dir.filePath(name);
    }
    return found;
}

QString unfinishedMark()
{
    return QStringLiteral("T_RestoreUnfinished");
}

QString unfinishedText(const DbUrl& url)
{
    return QCoreApplication::translate("DatabaseBackup",
                                       "数据库 %1 的恢复没有完成：其中的内容不完整或没有检查。再运行 pelmoractl "
                                       "restore 即可（会先清除这些内容）")
        .arg(url.displayText());
}

QString restoreRunningText(const DbUrl& url)
{
    return QCoreApplication::translate("DatabaseBackup",
                                       "另一个 pelmoractl restore 正在恢复到数据库 %1；等它结束后再运行")
        .arg(url.displayText());
}

bool isUnfinishedRestore(Db& db)
{
    QStringList present;
    return Schema::presentTables(db, &present) && present.contains(unfinishedMark(), Qt::CaseInsensitive);
}

Outcome restore(const DbUrl& url, const QString& inFile, const Check& check)
{
    // Read before a byte is: opening a pipe or a device would wait for a writer that never comes.
    struct stat st;
    if (::stat(QFile::encodeName(inFile).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return Outcome::refused(
            QCoreApplication::translate("DatabaseBackup", "%1 不是普通文件；备份只从普通文件恢复").arg(inFile));
    const FileKind kind = fileKind(inFile);
    if (kind == FileKind::Missing)
        return Outcome::refused(QStringLiteral("there is no file %1").arg(inFile));
    if (kind == FileKind::Unknown)
        return Outcome::refused(
            QStringLiteral("%1 is not a backup made by pelmoractl backup (neither an SQLite database nor a "
                           "PostgreSQL custom-format dump)")
                .arg(inFile));
    const FileKind wanted = url.kind == DbKind::Sqlite ? FileKind::Sqlite : FileKind::PgCustom;
    if (kind != wanted)
        return Outcome::refused(QStringLiteral("%1 is a backup of %2; it restores only into %2, not into %3")
                                    .arg(inFile, kindName(kind), url.displayText()));
    return url.kind == DbKind::Sqlite ? restoreSqlite(url, inFile, check) : restorePostgres(url, inFile, check);
}

} // namespace DatabaseBackup
