/*
 * Implements the server-config command, which builds ServerSettings from the options, validates
 * them and emits the INI text. The text goes to standard output, or to the --out file, which only
 * its owner can read. Only --db and --port are required. The database URL may not carry
 * parameters, and every file path is made absolute.
 */
#include "Ctl.h"
#include "CtlOptions.h"

#include "app/ServerSettings.h"
#include "data/DbUrl.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace Ctl {

int serverConfig(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    CtlOptions opts;
    const QStringList valueOptions{QStringLiteral("db"),      QStringLiteral("port"),       QStringLiteral("out"),
                                   QStringLiteral("listen"),  QStringLiteral("split-time"), QStringLiteral("tls-cert"),
                                   QStringLiteral("tls-key"), QStringLiteral("key")};
    if (!opts.parse(args, valueOptions, {})) {
        err << "pelmoractl server-config: " << opts.error() << "\n";
        return 2;
    }
    if (!opts.has(QStringLiteral("db")) || !opts.has(QStringLiteral("port"))) {
        err << "pelmoractl server-config: " << Pelmoractl::tr("必须给出 --db URL 和 --port N") << "\n";
        return 2;
    }
    ServerSettings settings;
    QString error;
    // The URL is parsed straight into settings.database, so the later checks look at its parsed
    // fields.
    if (!DbUrl::parse(opts.value(QStringLiteral("db")), &settings.database, &error)) {
        err << "pelmoractl server-config: " << error << "\n";
        return 2;
    }
    // The page tells clients host, port, user, password and name only: a parameter would be lost on the way.
    if (!settings.database.parameters.isEmpty()) {
        err << "pelmoractl server-config: "
            << Pelmoractl::tr("服务器页面无法传递 URL 的参数“%1”；请在每个客户端上设置（如 PGSSLMODE 等 libpq "
                              "环境变量）")
                   .arg(settings.database.parameters.first().first)
            << "\n";
        return 2;
    }
    // Clients open an SQLite file by the path the page gives them, so it must not depend on a directory.
    if (settings.database.kind == DbKind::Sqlite)
        settings.database.path = QFileInfo(settings.database.path).absoluteFilePath();
    bool ok = false;
    // toInt fails on non-numeric text such as "80a"; any range check on the number is left to
    // settings.check.
    settings.port = opts.value(QStringLiteral("port")).toInt(&ok);
    if (!ok) {
        err << "pelmoractl server-config: " << Pelmoractl::tr("--port 必须为数字") << "\n";
        return 2;
    }
    if (opts.has(QStringLiteral("split-time"))) {
        // toShort also fails on values beyond the 16-bit range, so for example 40000 is rejected
        // as if it were not a number.
        settings.splitTime = opts.value(QStringLiteral("split-time")).toShort(&ok);
        if (!ok) {
            err << "pelmoractl server-config: " << Pelmoractl::tr("--split-time 必须为分钟数") << "\n";
            return 2;
        }
    }
    if (opts.has(QStringLiteral("listen")))
        settings.listen = opts.value(QStringLiteral("listen"));
    if (opts.has(QStringLiteral("tls-cert")))
        settings.tlsCertificate = QFileInfo(opts.value(QStringLiteral("tls-cert"))).absoluteFilePath();
    if (opts.has(QStringLiteral("tls-key")))
        settings.tlsKey = QFileInfo(opts.value(QStringLiteral("tls-key"))).absoluteFilePath();
    if (opts.has(QStringLiteral("key")))
        settings.cipherKey = opts.value(QStringLiteral("key"));
    // check runs only after every option has been applied, so it sees the complete settings.
    if (!settings.check(&error)) {
        err << "pelmoractl server-config: " << error << "\n";
        return 2;
    }

    const QString text = settings.toIniText();
    if (!opts.has(QStringLiteral("out"))) {
        out << text;
        return 0;
    }
    // The file may hold a database password: only its owner reads it.
    const QString path = opts.value(QStringLiteral("out"));
    QSaveFile file(path);
    // QSaveFile writes into a temporary file and replaces the target only on commit, and the
    // permissions are set before any text is written. A failure at any step leaves an existing
    // file as it was.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(text.toUtf8()) < 0 || !file.commit()) {
        err << "pelmoractl server-config: "
            << Pelmoractl::tr("无法写入 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString()) << "\n";
        return 1;
    }
    out << Pelmoractl::tr("已写入 %1").arg(QDir::toNativeSeparators(path)) << "\n";
    return 0;
}

} // namespace Ctl
