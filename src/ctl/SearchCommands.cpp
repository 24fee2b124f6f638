/*
 * Implements the index and search commands. Both open the database through openDb, which requires
 * --db and the application's tables. index upgrades the schema, runs one SearchIndexer pass and
 * prints its statistics. search looks up the personal folder of the --user account and builds a
 * list condition from a name or content search. It then loads the matching rows and prints each
 * one, with a content passage when the search was by content.
 */
#include "Ctl.h"
#include "CtlOptions.h"

#include "data/Db.h"
#include "indexer/SearchIndexer.h"
#include "lists/ListLoader.h"
#include "lists/ListQuery.h"
#include "lists/ListSearch.h"
#include "lists/ListTag.h"
#include "maintenance/Schema.h"
#include "search/ContentQuery.h"

#include <QElapsedTimer>

namespace {

bool openDb(const QString& command, const CtlOptions& opts, Db* db, QTextStream& err)
{
    // Each error message carries the command name, so both commands share this helper.
    if (!opts.has(QStringLiteral("db"))) {
        err << "pelmoractl " << command << ": " << Pelmoractl::tr("必须给出 --db URL") << "\n";
        return false;
    }
    DbUrl url;
    QString error;
    if (!DbUrl::parse(opts.value(QStringLiteral("db")), &url, &error) || !db->open(url, &error)) {
        err << "pelmoractl " << command << ": " << error << "\n";
        return false;
    }
    // hasTables leaves the error empty when the tables are simply absent, and in that case the
    // message names the database instead.
    if (!Schema::hasTables(*db, &error)) {
        err << "pelmoractl " << command << ": "
            << (error.isEmpty() ? Pelmoractl::tr("%1 中没有 Pelmora 的表").arg(url.displayText()) : error) << "\n";
        return false;
    }
    return true;
}

} // namespace

namespace Ctl {

int index(const QStringList& args, QTextStream&, QTextStream& out, QTextStream& err)
{
    CtlOptions opts;
    if (!opts.parse(args, {QStringLiteral("db"), QStringLiteral("limit")}, {QStringLiteral("quiet")})) {
        err << "pelmoractl index: " << opts.error() << "\n";
        return 2;
    }
    Db db;
    if (!openDb(QStringLiteral("index"), opts, &db, err))
        return 2;
    // An older database is brought up to date first; an upgrade that cannot be made now stops no indexing.
    Schema::upgrade(db, nullptr);
    SearchIndexer indexer(db);
    // With --quiet no log callback is set, and only the summary line is printed.
    if (!opts.flag(QStringLiteral("quiet"))) {
        indexer.setLog([&out](const QString& line) {
            out << line << "\n";
            // Each log line is flushed at once so progress shows up while the pass is still
            // running.
            out.flush();
        });
    }
    SearchIndexer::Stats stats;
    QString error;
    QElapsedTimer clock;
    clock.start();
    // A missing --limit gives an empty value, which toLongLong turns into 0.
    const bool ok = indexer.runPass(&stats, &error, opts.value(QStringLiteral("limit")).toLongLong());
    // The elapsed time is held at no less than 1 ms before it is converted to seconds.
    const double seconds = qMax<qint64>(clock.elapsed(), 1) / 1000.0;
    // The summary is printed even when the pass fails, so the counts of the work done before the
    // error are still shown.
    out << Pelmoractl::tr("已索引 %n 个文档（无法读取 %1 个，改名 %2 个，删除 %3 个），%4 字节，用时 %5 秒", nullptr,
                          int(stats.documents))
               .arg(QString::number(stats.unreadable), QString::number(stats.renamed), QString::number(stats.removed),
                    QString::number(stats.bytes), QString::number(seconds, 'f', 1))
        << "\n";
    if (!ok) {
        err << "pelmoractl index: " << error << "\n";
        return 1;
    }
    return 0;
}

int search(const QStringList& args, QTextStream&, QTextStream& out, QTextStream& err)
{
    // Options first; the rest of the words are the searched text.
    QStringList optionArgs, words;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // Only --db and --user take the next word as their value; any other "--" word is passed on
        // alone. For example, "--user bob hello --name world" gives the options [--user, bob,
        // --name] and the text "hello world".
        if (a == QLatin1String("--db") || a == QLatin1String("--user")) {
            optionArgs << a;
            if (i + 1 < args.size())
                optionArgs << args.at(++i);
        } else if (a.startsWith(QLatin1String("--"))) {
            optionArgs << a;
        } else {
            words << a;
        }
    }
    CtlOptions opts;
    if (!opts.parse(optionArgs, {QStringLiteral("db"), QStringLiteral("user")}, {QStringLiteral("name")})) {
        err << "pelmoractl search: " << opts.error() << "\n";
        return 2;
    }
    const QString text = words.join(QLatin1Char(' ')).trimmed();
    // Both a --user value and some non-blank search text are required; without either, the command
    // help is printed.
    if (!opts.has(QStringLiteral("user")) || text.isEmpty()) {
        err << Ctl::help(QStringLiteral("search"));
        return 2;
    }
    Db db;
    if (!openDb(QStringLiteral("search"), opts, &db, err))
        return 2;
    bool ok = false;
    const QString code = opts.value(QStringLiteral("user"));
    // A null result, as well as a failed query, stops the search; when the query itself ran, the
    // message names the account.
    const QVariant scope = db.scalar(QStringLiteral("SELECT HxFwQX FROM T_User WHERE ZH = ?"), {code}, &ok);
    if (!ok || scope.isNull()) {
        err << "pelmoractl search: " << (ok ? Pelmoractl::tr("没有帐号“%1”").arg(code) : db.lastError()) << "\n";
        return 1;
    }
    // The user's whole personal folder, as the list of its root shows it.
    ListTag tag = ListTag::recycleBin(scope.toString());
    // The tag starts from the recycle-bin form of the scope with IsDel reset to 0.
    tag.ModyTag(QStringLiteral("IsDel"), QStringLiteral("0"));
    ListSearch::Advanced fields;
    fields.content = text;
    // --name gives a quick search on names; otherwise the text is searched as content through the
    // advanced fields.
    const Outcome typed = opts.flag(QStringLiteral("name")) ? ListSearch::quickSearch(tag, text)
                                                            : ListSearch::advancedSearch(tag, fields);
    if (!typed.ok()) {
        err << "pelmoractl search: " << typed.message << "\n";
        return 1;
    }
    ListCondition condition;
    QString error;
    QList<ListRow> rows;
    if (!ListQuery::CreateStrWhereSQL(db, ListQuery::Window::MyFolder, tag, code, &condition, &error) ||
        !ListLoader::loadRows(db, condition, 0, -1, false, &rows, &error)) {
        err << "pelmoractl search: "
            << (error.isEmpty() ? Pelmoractl::tr("没有搜索索引：请运行 pelmoractl index") : error) << "\n";
        return 1;
    }
    QList<qint64> ids;
    for (const ListRow& r : rows)
        ids << r.id;
    const QHash<qint64, QString> passages =
        opts.flag(QStringLiteral("name")) ? QHash<qint64, QString>() : ContentQuery::passages(db, ids, text);
    for (const ListRow& r : rows) {
        // Each line is the id, a tab and the file name, with "." and the extension added only when
        // an extension exists.
        out << r.id << "\t" << r.fileName << (r.fileExtName.isEmpty() ? QString() : QLatin1Char('.') + r.fileExtName);
        if (passages.contains(r.id))
            out << "\t" << passages.value(r.id);
        out << "\n";
    }
    out << Pelmoractl::tr("共 %n 个文档", nullptr, int(rows.size())) << "\n";
    return 0;
}

} // namespace Ctl
