/*
 * Opens the database named by the first argument, reads the fixture's keys by row names in
 * findFixture, then hands the second argument to runOperation, which picks one branch by name and
 * builds that command's inputs from the keys and the files directory. Output goes to standard
 * output as up to three lines: "start N" before the operation, then "outcome TEXT" and "points M"
 * after it. N and M are KillPoint::reached() at those moments, so M minus N is the count passed by
 * the operation alone. A bad command line or a failed open ends with status 2, and every other run
 * ends with 0, whatever the outcome text says.
 */
#include "admin/UserEditing.h"
#include "admin/UserImport.h"
#include "app/SignIn.h"
#include "collab/CollabCommands.h"
#include "collab/ComposeState.h"
#include "data/CurrentUser.h"
#include "data/Db.h"
#include "data/KillPoint.h"
#include "docstore/DocumentCopy.h"
#include "docstore/DocumentFromTemplate.h"
#include "docstore/DocumentImport.h"
#include "docstore/DocumentMove.h"
#include "docstore/DocumentRename.h"
#include "docstore/DocumentRow.h"
#include "docstore/DocumentSave.h"
#include "docstore/OpenedDocument.h"
#include "folders/FolderMembers.h"
#include "lists/MyFolderCommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>

#include <cstdio>

// The client of TestKillPoints: runs one writing operation as Admin on the fixture that test built, then prints
// its outcome and the number of kill points it passed. With PELMORA_KILL_AT set the core kills this process at
// that point instead. A program of its own, linked with the core only, so that it starts fast: the test starts it
// some eight hundred times.
//
//   pelmora-kill-driver DB-URL OPERATION FILES-DIRECTORY

namespace {

// The fixture's keys, found by the names TestKillPoints gives its rows.
struct Ids
{
    // Every key starts at 0, and findFixture fills them in.
    qint64 root = 0, contracts = 0, archive = 0;
    qint64 big = 0, bigVersion = 0, small = 0, third = 0;
    qint64 binA = 0, binB = 0;
    qint64 blankTemplate = 0;
    qint64 pub = 0, rules = 0, notices = 0;
    // Accounts u1 to u6, in that order: index 0 is u1, index 1 is u2, index 2 is u3.
    QList<qint64> users;
};

// Joins with QDir's separator: ("files", "big.doc") gives "files/big.doc".
QString file(const QString& dir, const QString& name)
{
    return QDir(dir).filePath(name);
}

// Admin, as the sign-in would fill him in (without the slow password check).
CurrentUser admin(Db& db)
{
    CurrentUser u;
    SignIn::loadAccount(db, QStringLiteral("Admin"), &u);
    // Set to true whatever loadAccount read for this account.
    u.ismanager = true;
    return u;
}

// What the child finds: the same keys, read back from the database the parent built.
Ids findFixture(Db& db)
{
    const auto id = [&](const QString& sql, const QVariantList& params = {}) {
        return db.scalar(sql, params).toLongLong();
    };
    Ids ids;
    // The first non-empty comma-separated field: ",12,15" gives "12", because SectionSkipEmpty
    // passes over the leading empty field.
    ids.root = admin(db).hxfwqx.section(QLatin1Char(','), 0, 0, QString::SectionSkipEmpty).toLongLong();
    ids.contracts = id(QStringLiteral("SELECT ID FROM T_Hx_Class WHERE MC='合同'"));
    ids.archive = id(QStringLiteral("SELECT ID FROM T_Hx_Class WHERE MC='归档'"));
    ids.big = id(QStringLiteral("SELECT ID FROM T_FileInfo WHERE FileName='big' AND UpID=0"));
    // The same name as big; only a non-zero UpID tells this row from the main one, which has
    // UpID=0.
    ids.bigVersion = id(QStringLiteral("SELECT ID FROM T_FileInfo WHERE FileName='big' AND UpID<>0"));
    ids.small = id(QStringLiteral("SELECT ID FROM T_FileInfo WHERE FileName='small'"));
    ids.third = id(QStringLiteral("SELECT ID FROM T_FileInfo WHERE FileName='third'"));
    ids.binA = id(QStringLiteral("SELECT ID FROM T_FileInfo WHERE FileName='旧文档'"));
    ids.binB = id(QStringLiteral("SELECT ID FROM T_FileInfo WHERE FileName='old'"));
    ids.blankTemplate = id(QStringLiteral("SELECT ID FROM T_FileInfo WHERE FileName='空白'"));
    ids.pub = id(QStringLiteral("SELECT ID FROM T_Zx_Class WHERE MC='公共'"));
    ids.rules = id(QStringLiteral("SELECT ID FROM T_Zx_Class WHERE MC='制度'"));
    ids.notices = id(QStringLiteral("SELECT ID FROM T_Zx_Class WHERE MC='通知'"));
    // Pushed in order, so users.at(i-1) holds the key of account ui.
    for (int i = 1; i <= 6; ++i)
        ids.users << id(QStringLiteral("SELECT ID FROM T_User WHERE ZH=?"), {QStringLiteral("u%1").arg(i)});
    return ids;
}

// Runs one operation as Admin; its outcome as text ("ok" when it was done).
QString runOperation(Db& db, const Ids& ids, const QString& operation, const QString& filesDir)
{
    const CurrentUser me = admin(db);
    // Turns an Outcome into the driver's text: "ok" on success, otherwise its message.
    const auto text = [](const Outcome& o) { return o.ok() ? QStringLiteral("ok") : o.message; };
    // The three documents' keys joined by commas, for example "5,6,7" when big, small and third
    // are 5, 6 and 7.
    const QString list = QStringLiteral("%1,%2,%3").arg(ids.big).arg(ids.small).arg(ids.third);
    if (operation == QLatin1String("import") || operation == QLatin1String("import-version")) {
        DocumentImport::Target target;
        target.folderId = ids.root;
        if (operation == QLatin1String("import-version")) {
            target.versionMode = true;
            target.documentId = ids.big;
        }
        const auto r = DocumentImport(db, me).importFile(file(filesDir, QStringLiteral("合同.doc")), target);
        // Import reports through its own Status rather than an Outcome, so it is mapped to "ok"
        // here.
        return r.status == DocumentImport::Status::Imported ? QStringLiteral("ok") : r.message;
    }
    if (operation == QLatin1String("save")) {
        DocumentRow row;
        // The row as it stands now gives the Stamp passed to saveOver.
        DocumentRow::load(db, ids.big, &row);
        DocumentRow saved;
        return text(DocumentSave(db, me).saveOver(ids.big, file(filesDir, QStringLiteral("big.doc")),
                                                  DocumentSave::Stamp::of(row), {}, &saved));
    }
    if (operation == QLatin1String("save-version")) {
        DocumentRow created;
        return text(DocumentSave(db, me).saveAsVersion(ids.big, QStringLiteral("big"), QStringLiteral("doc"),
                                                       file(filesDir, QStringLiteral("version.doc")), {}, &created));
    }
    MyFolderCommands folders(db, me);
    // The names string lists the same three documents in the same order as list.
    if (operation == QLatin1String("delete"))
        return text(folders.deleteForGood(list, QStringLiteral("big.doc,small.doc,third.doc"), false));
    if (operation == QLatin1String("empty-bin"))
        return text(folders.emptyRecycleBin());
    if (operation == QLatin1String("bin-restore"))
        return text(
            folders.restore(QStringLiteral("%1,%2").arg(ids.binA).arg(ids.binB), QStringLiteral("旧文档.doc,old.doc")));
    if (operation == QLatin1String("copy"))
        return text(DocumentCopy(db, me).copy(list, ids.archive));
    if (operation == QLatin1String("move"))
        return text(DocumentMove(db, me).move(list, QStringLiteral("big.doc,small.doc,third.doc"), ids.archive));
    if (operation == QLatin1String("rename"))
        return text(DocumentRename(db, me).renameDocument(ids.big, QStringLiteral("年度报告")));
    if (operation == QLatin1String("from-template")) {
        DocumentFromTemplate::Target target;
        target.folderId = ids.contracts;
        OpenedDocument opened;
        DocumentFromTemplate command(db, me);
        // This check answers false for every name it is given.
        command.setHeldCheck([](const QString&) { return false; });
        return text(command.create(ids.blankTemplate, QStringLiteral("新合同"), target, filesDir, &opened));
    }
    CollabCommands collab(db, me);
    if (operation == QLatin1String("share")) {
        QList<CollabCommands::ShareTarget> targets;
        for (int i = 0; i < ids.users.size(); ++i)
            targets << CollabCommands::ShareTarget{ids.users.at(i), i % 2 == 0};
        ComposeState compose;
        compose.MessageInfo = QStringLiteral("请查看'合同'");
        return text(collab.share(list, targets, true, compose));
    }
    if (operation == QLatin1String("place"))
        return text(collab.place(list, {ids.rules, ids.notices}));
    if (operation == QLatin1String("remind"))
        return text(collab.remind(list, {{QStringLiteral("续签"), QStringLiteral("2030-1-2 09:00:00")},
                                         {QStringLiteral("付款"), QStringLiteral("2030-2-3 10:30:00")}}));
    if (operation == QLatin1String("membership")) {
        QList<FolderMembers::Row> rows;
        for (int i = 0; i < ids.users.size(); ++i) {
            FolderMembers::Row r;
            r.userId = ids.users.at(i);
            // Read is ticked for all six users, write only at odd indices (u2, u4, u6), and manage
            // only for u1.
            r.ticks.read = true;
            r.ticks.write = i % 2 == 1;
            r.ticks.manage = i == 0;
            rows << r;
        }
        return text(FolderMembers(db, me).save(ids.notices, rows));
    }
    if (operation == QLatin1String("user-save")) {
        UserEditing editing(db, me);
        UserEditing::Fields f;
        // Index 1 is u2; if loading fails, that text becomes the outcome and nothing is saved.
        if (!editing.load(ids.users.at(1), &f).ok())
            return QStringLiteral("cannot load u2");
        f.xm = QStringLiteral("李四");
        f.zw = QStringLiteral("经理");
        f.tickedRights = QStringList{QStringLiteral("2"), QStringLiteral("3")};
        f.folders = QList<UserEditing::FolderRow>{{ids.rules, true, QStringLiteral("110000")},
                                                  {ids.notices, false, QStringLiteral("100000")}};
        return text(editing.save(ids.users.at(1), f));
    }
    if (operation == QLatin1String("user-new")) {
        UserEditing::Fields f;
        f.xm = QStringLiteral("赵六");
        f.zh = QStringLiteral("zhao6");
        f.pwd = QStringLiteral("pass6");
        f.folders = QList<UserEditing::FolderRow>{{ids.rules, true, QStringLiteral("100000")}};
        // Saved with id 0, unlike user-save, which passes u2's key.
        return text(UserEditing(db, me).save(0, f));
    }
    if (operation == QLatin1String("user-delete"))
        return text(UserEditing(db, me).remove(ids.users.at(2)));
    if (operation == QLatin1String("user-import")) {
        QByteArray csv = "account,name,department,manager,email,password\n";
        for (int i = 1; i <= 6; ++i)
            csv += QStringLiteral("n%1,新人%1,研发部%2,%3,,pw%1\n").arg(i).arg(i % 2).arg(i == 1 ? 1 : 0).toUtf8();
        // A row for the existing account u4, with empty email and password fields.
        csv += "u4,改名,总公司,0,,\n";
        UserImport::Report report;
        QString error;
        if (!UserImport::run(db, me, csv, &report, &error))
            return error;
        // Only the first refused row's reason is reported. An import with no refusals yields "ok".
        return report.refused.isEmpty() ? QStringLiteral("ok") : report.refused.first().reason;
    }
    // An unknown name still reaches the output lines, and main still returns 0.
    return QStringLiteral("unknown operation ") + operation;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program path counts as the first argument, so 4 means exactly three given arguments.
    if (args.size() != 4) {
        fprintf(stderr, "usage: pelmora-kill-driver DB-URL OPERATION FILES-DIRECTORY\n");
        return 2;
    }
    DbUrl url;
    QString error;
    Db db;
    // parse short-circuits open, so error holds the message of whichever step failed.
    if (!DbUrl::parse(args.at(1), &url, &error) || !db.open(url, &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    // The lookups run before the start line, so their kill points fall into the start count.
    const Ids ids = findFixture(db);
    // The points before this one belong to the lookups above, not to the operation.
    printf("start %lld\n", KillPoint::reached());
    // Flushed now because a kill during the operation would lose any line still in stdio's buffer.
    fflush(stdout);
    const QString outcome = runOperation(db, ids, args.at(2), args.at(3));
    // This count includes the lookups' points; subtracting the start count leaves the operation's
    // own.
    printf("outcome %s\npoints %lld\n", qPrintable(outcome), KillPoint::reached());
    fflush(stdout);
    return 0;
}
