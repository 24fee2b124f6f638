// The detail panel's preview of a 1 MB .docx (written by LibreOffice itself, bench_office_files.py): the first
// preview of a version with LibreOffice already running (content read from the database, converted by the bridge,
// page 1 drawn by pdftoppm, stored in the cache), and the same version again, served from the cache. Each run
// gives the row a new UpdateTime, so that its first preview misses the cache.
//
//   bench_preview [--pg POSTGRESQL_URL] [--runs N] [--dir DIR]

#include "BenchDatabases.h"
#include "data/Db.h"
#include "docstore/ContentStore.h"
#include "docstore/LibreOfficeBridge.h"
#include "preview/DocumentPreview.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

qint64 median(QList<qint64> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// One preview, in ms; -1 (and *error) when it gave no picture.
qint64 previewOnce(DocumentPreview& preview, const DbUrl& url, const DocumentPreview::Source& source, bool* cached,
                   QString* error)
{
    QEventLoop loop;
    PreviewResult result;
    const QMetaObject::Connection c =
        QObject::connect(&preview, &DocumentPreview::finished, &loop, [&](qint64, const PreviewResult& r) {
            result = r;
            loop.quit();
        });
    QElapsedTimer clock;
    clock.start();
    preview.start(url, source);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    const qint64 ms = clock.elapsed();
    QObject::disconnect(c);
    if (result.kind != PreviewResult::Kind::Image) {
        *error = result.message.isEmpty() ? QStringLiteral("no preview within 120 s") : result.message;
        return -1;
    }
    *cached = result.fromCache;
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString dir;
    QString pgUrl;
    int runs = 7;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--dir"))
            dir = args.at(++i);
        else if (args.at(i) == QLatin1String("--runs"))
            runs = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--pg"))
            pgUrl = args.at(++i);
    }
    QTemporaryDir scratch;
    if (dir.isEmpty())
        dir = scratch.path();
    QDir().mkpath(dir);
    qputenv("HOME", QFile::encodeName(dir));
    qputenv("PELMORA_HOME", QFile::encodeName(dir + QStringLiteral("/profile")));

    LibreOfficeBridge::Settings settings = LibreOfficeBridge::defaultSettings();
    settings.headless = true;
    settings.lingerMs = -1;
    settings.profileDir = dir + QStringLiteral("/office-profile");
    settings.scriptPath = dir + QStringLiteral("/bridge/pelmora_uno_bridge.py");
    QString why;
    if (!LibreOfficeBridge::isInstalled(settings, &why)) {
        std::fprintf(stderr, "bench_preview: %s\n", qPrintable(why));
        return 1;
    }
    const QString files = dir + QStringLiteral("/files");
    QProcess make;
    make.setProcessChannelMode(QProcess::ForwardedChannels);
    make.start(settings.python,
               {QStringLiteral(PELMORA_BENCH_DIR "/bench_office_files.py"), files, QString::number(1 << 20)});
    if (!make.waitForFinished(600000) || make.exitCode() != 0) {
        std::fprintf(stderr, "bench_preview: the files could not be written\n");
        return 1;
    }
    const QString docx = files + QStringLiteral("/bench.docx");

    // LibreOffice running before the first preview, as after sign-in.
    LibreOfficeBridge bridge(settings);
    {
        QString error;
        if (!bridge.call(QStringLiteral("startOffice"), {}, nullptr, &error, settings.openTimeoutMs)) {
            std::fprintf(stderr, "bench_preview: %s\n", qPrintable(error));
            return 1;
        }
    }

    out() << "Preview of a " << QFileInfo(docx).size() << "-byte .docx, " << runs
          << " runs, medians in ms (targets: first 1500, cached 100)\n";
    const int status = BenchDatabases::runOnEach(pgUrl, false, [&](Db& db, const QString& label) {
        const qint64 id = db.insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,UpID,IsCSBB,"
                           "FileVers) VALUES('bench','docx',?,0,'Admin',0,1,1)"),
            {QFileInfo(docx).size()});
        QString error;
        if (id <= 0 ||
            !ContentStore(db).storeFile(id, QStringLiteral("bench"), QStringLiteral("docx"), docx, {}, &error)) {
            out() << label << ": cannot store the document: " << error << db.lastError() << "\n";
            return;
        }
        DocumentPreview preview;
        preview.setBridge(&bridge);
        preview.setCache(dir + QStringLiteral("/cache-") + label.toLower());
        QList<qint64> first;
        QList<qint64> cached;
        // One run before the measured ones: the first conversion of a LibreOffice loads its Word filter.
        for (int run = 0; run <= runs; ++run) {
            DocumentPreview::Source source{id, QStringLiteral("bench"), QStringLiteral("docx"),
                                           QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(run),
                                           QFileInfo(docx).size()};
            db.run(QStringLiteral("UPDATE T_FileInfo SET UpdateTime=? WHERE ID=?"), {source.updateTime, id});
            bool fromCache = false;
            const qint64 miss = previewOnce(preview, db.url(), source, &fromCache, &error);
            // The cache is written after the preview shows.
            QThreadPool::globalInstance()->waitForDone();
            const qint64 hit = miss < 0 ? -1 : previewOnce(preview, db.url(), source, &fromCache, &error);
            if (miss < 0 || hit < 0 || !fromCache) {
                out() << label << ": FAILED " << error << "\n";
                return;
            }
            if (run > 0) {
                first << miss;
                cached << hit;
            }
        }
        out()
            << QStringLiteral("%1 first %2  cached %3\n").arg(label, -11).arg(median(first), 6).arg(median(cached), 6);
        out().flush();
    });
    bridge.shutdown();
    out().flush();
    return status;
}
