/*
 * Opens one non-blocking libpq connection with the url's settings and drives it with poll until it
 * succeeds, fails or the ten-second deadline passes. It then sorts the outcome by the SQLSTATE at
 * the end of libpq's error message and closes the connection. The url's extra parameters follow
 * the fixed keys.
 */
#include "data/PgLogin.h"

#include <QDeadlineTimer>
#include <QList>
#include <QRegularExpression>

#include <cerrno>
#include <libpq-fe.h>
#include <poll.h>

namespace PgLogin {

namespace {
constexpr int ProbeTimeoutMs = 10000;
}

Refusal probe(const DbUrl& url, QString* message)
{
    // The key and value lists stay aligned by index. These byte arrays must outlive the pointer
    // lists built from them below.
    QList<QByteArray> keys = {"host", "port", "user", "password", "dbname", "connect_timeout"};
    QList<QByteArray> values = {url.host.toUtf8(),     QByteArray::number(url.port), url.user.toUtf8(),
                                url.password.toUtf8(), url.dbName.toUtf8(),          QByteArray::number(10)};
    for (const auto& [key, value] : url.parameters) {
        keys << key.toUtf8();
        values << value.toUtf8();
    }
    QList<const char*> keyPointers;
    QList<const char*> valuePointers;
    for (int i = 0; i < keys.size(); ++i) {
        keyPointers << keys.at(i).constData();
        valuePointers << values.at(i).constData();
    }
    // libpq expects both arrays to end with a null pointer.
    keyPointers << nullptr;
    valuePointers << nullptr;

    // An expand_dbname of 0 keeps dbname from being read as a connection string.
    PGconn* conn = PQconnectStartParams(keyPointers.constData(), valuePointers.constData(), 0);
    if (!conn) {
        if (message)
            *message = QStringLiteral("out of memory");
        return Refusal::Other;
    }
    // Messages of the connection phase then carry the SQLSTATE in place of the server's (translated) text.
    PQsetErrorVerbosity(conn, PQERRORS_SQLSTATE);
    // A connection that is already bad at the start goes straight to failure. Otherwise polling
    // begins by waiting until the socket can be written, which is how libpq's asynchronous connect
    // starts.
    PostgresPollingStatusType state = PQstatus(conn) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    const QDeadlineTimer deadline(ProbeTimeoutMs);
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            break;
        // Waits for the socket to become readable or writable, as the last poll state asks, for at
        // most the remaining time. An interrupted wait simply polls again.
        pollfd p{PQsocket(conn), static_cast<short>(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        // Any other poll error ends the loop with the state still pending, and it is then reported
        // as a time-out.
        if (::poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            break;
        state = PQconnectPoll(conn);
    }
    const QString text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    // A server's refusal ends in its SQLSTATE ("...failed: FATAL:  53300"); libpq's own failures carry none.
    static const QRegularExpression answered(QStringLiteral(":\\s+[0-9A-Z]{5}$"), QRegularExpression::MultilineOption);
    // A text ending in ": FATAL:  53300" matches and gives Other. A message with no trailing code,
    // including any left after a time-out, gives Unreachable.
    Refusal refusal = answered.match(text).hasMatch() ? Refusal::Other : Refusal::Unreachable;
    if (state == PGRES_POLLING_OK)
        refusal = Refusal::None;
    else if (text.contains(QLatin1String("28P01")))
        refusal = Refusal::Password;
    // 28000 is also pg_hba's refusal, which comes before any password: only after one it is the role's NOLOGIN.
    else if (text.contains(QLatin1String("28000")) && PQconnectionUsedPassword(conn))
        refusal = Refusal::NoLogin;
    if (message)
        *message =
            state == PGRES_POLLING_OK || state == PGRES_POLLING_FAILED ? text : QStringLiteral("timeout expired");
    // Frees the connection whatever state it reached, including one still pending.
    PQfinish(conn);
    return refusal;
}

} // namespace PgLogin
