/*
 * Runs one test binary in two roles to check that many clients can work on one database at the
 * same time without losing or doubling anything. As the parent, a test seeds the database, starts
 * several copies of this binary on one slot (childWorks or childContends), releases them together
 * through a "go" file and gathers what they print. As a child, a slot loops over a fixed rotation
 * of operations until its time is up and prints one line per result, or a "failure ..." line. The
 * parent then parses those lines and checks each reported row, its count and the final state
 * against the database. initTestCase decides the role, and db() gives each role its own
 * connection.
 */
#include "DocumentFixture.h"
#include "KilledChild.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "admin/DeptEditing.h"
#include "admin/UserEditing.h"
#include "app/SignIn.h"
#include "collab/CollabCommands.h"
#include "collab/ComposeState.h"
#include "collab/MessageCentre.h"
#include "collab/MessagePoll.h"
#include "collab/MessageRow.h"
#include "data/CurrentUser.h"
#include "docstore/ContentCheck.h"
#include "docstore/DocumentCopy.h"
#include "docstore/DocumentFromTemplate.h"
#include "docstore/DocumentImport.h"
#include "docstore/DocumentMove.h"
#include "docstore/DocumentRename.h"
#include "folders/FolderEditing.h"
#include "folders/FolderMembers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

// Started as "TestConcurrency childWorks" with these variables, the test binary becomes one of the clients working
// on the same database at once. PELMORA_CONCURRENCY_SECONDS and PELMORA_CONCURRENCY_PROCESSES change how long and
// how many (scripts/reliability-concurrency.sh runs the full minute).
static const char kChildDb[] = "PELMORA_CONCURRENCY_CHILD_DB";
// Index of the child, from 0 to processes-1; it picks the child's own public folder p<i>, its
// account a<i> and the offsets of its rotation.
static const char kChildIndex[] = "PELMORA_CONCURRENCY_CHILD_INDEX";
// Path of the file whose appearance releases every waiting child at once.
static const char kChildGo[] = "PELMORA_CONCURRENCY_CHILD_GO";
// Seconds each child keeps working, and the number of children started, handed down from the
// parent.
static const char kChildSeconds[] = "PELMORA_CONCURRENCY_CHILD_SECONDS";
static const char kChildProcesses[] = "PELMORA_CONCURRENCY_CHILD_PROCESSES";

namespace {

// Number of users u1..u<kUsers> that clientsAtOnceLoseNothing seeds; each folder save writes one
// entry per user, and the parent expects exactly this many members per folder.
constexpr int kUsers = 8;
// Number of top-level documents d0..d2 that childWorks imports new versions into.
constexpr int kDocuments = 3;

// Reads a positive integer from the environment; an unset, non-numeric, zero or negative value
// gives the fallback.
int setting(const char* variable, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    return ok && value > 0 ? value : fallback;
}

// The ticks a client gives user u in its n-th membership save.
RightsStrings::MemberTicks ticksFor(int n, int u)
{
    // Deterministic from n and u so that the parent can recompute what any save wrote; e.g. n=3,
    // u=2 gives read 1, write 1, browse 0, inherit 1, manage 0, unlock 1, so ticksText gives
    // "110101".
    RightsStrings::MemberTicks t;
    t.read = true;
    t.write = (n + u) % 2 == 1;
    t.browse = (n + u) % 3 == 0;
    t.inherit = (n + u) % 5 == 0;
    t.manage = (n * 7 + u) % 4 == 0;
    t.unlock = (n + 2 * u) % 3 == 1;
    return t;
}

// Six digits in a fixed order (read, write, browse, inherit, manage, unlock); children print this
// form and the parent compares stored rights in the same form.
QString ticksText(const RightsStrings::MemberTicks& t)
{
    return QStringLiteral("%1%2%3%4%5%6")
        .arg(int(t.read))
        .arg(int(t.write))
        .arg(int(t.browse))
        .arg(int(t.inherit))
        .arg(int(t.manage))
        .arg(int(t.unlock));
}

} // namespace

// Holds both roles: in the parent m_t is the seeded test database and m_dir holds the go files and
// seed files; in a child m_childDb is the connection opened from the URL the parent passed down.
class TestConcurrency : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Lives for the whole parent run, so both tests share it; runChildren names each go file after
    // the slot so one test's file cannot release the other's children.
    QTemporaryDir m_dir;
    // Set once in initTestCase; each test slot checks it and skips itself in the wrong role.
    bool m_child = false;
    Db m_childDb;

    // Lets every helper and slot run the same queries whether it runs in the parent or in a child.
    Db& db() { return m_child ? m_childDb : m_t.db(); }

    // Loads the Admin account and forces it to be a manager, so every operation below runs with
    // manager rights.
    CurrentUser admin()
    {
        CurrentUser u;
        SignIn::loadAccount(db(), QStringLiteral("Admin"), &u);
        u.ismanager = true;
        return u;
    }
    qint64 rootFolder()
    {
        // Takes the first non-empty entry of the comma-separated hxfwqx list as the root folder;
        // e.g. ",12,15" gives 12.
        return admin().hxfwqx.section(QLatin1Char(','), 0, 0, QString::SectionSkipEmpty).toLongLong();
    }
    // Runs a one-value query and returns the value as an integer ID.
    qint64 id(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }
    qint64 documentId(int d)
    {
        // UpID=0 limits the lookup to top-level rows, so the version rows that imports add under a
        // document are not matched.
        return id(QStringLiteral("SELECT ID FROM T_FileInfo WHERE FileName=? AND UpID=0"),
                  {QStringLiteral("d%1").arg(d)});
    }
    qint64 publicFolder(int i)
    {
        // Public folder p<i> that the parent inserted for child i.
        return id(QStringLiteral("SELECT ID FROM T_Zx_Class WHERE MC=?"), {QStringLiteral("p%1").arg(i)});
    }
    qint64 userId(int u)
    {
        // ID of seeded user u<u>, where u counts from 1.
        return id(QStringLiteral("SELECT ID FROM T_User WHERE ZH=?"), {QStringLiteral("u%1").arg(u)});
    }

    // Starts the children running function, lets them go together and gathers what they printed.
    void runChildren(const QString& function, int processes, int seconds, QByteArray* all)
    {
        // One go file per slot inside m_dir; creating it is the only signal the children wait for.
        const QString go = m_dir.filePath(QStringLiteral("go-") + function);
        QList<KilledChild*> children;
        // Deletes every started child on any return, including the early return of a failed
        // QVERIFY inside this function.
        const auto cleanup = qScopeGuard([&] { qDeleteAll(children); });
        for (int i = 0; i < processes; ++i) {
            children << new KilledChild;
            // Each child gets the database URL, its index, the go path, its seconds and the
            // process count through its environment.
            QVERIFY(children.last()->start(function, {{QLatin1String(kChildDb), m_t.url().toString()},
                                                      {QLatin1String(kChildIndex), QString::number(i)},
                                                      {QLatin1String(kChildGo), go},
                                                      {QLatin1String(kChildSeconds), QString::number(seconds)},
                                                      {QLatin1String(kChildProcesses), QString::number(processes)}}));
        }
        // Waits for every child's "ready" before releasing any, so all of them start their timed
        // loops together; on failure it shows the child's output and its standard error.
        for (KilledChild* child : children) {
            const QByteArray out = child->readUntil("ready");
            QVERIFY2(out.contains("ready"), QByteArray(out + child->readAllStandardError()).constData());
            *all += out;
        }
        // Opening for writing creates the empty file, and the temporary QFile closes it at once;
        // the children only test that it exists.
        QFile(go).open(QIODevice::WriteOnly);
        // Collects output child by child rather than in time order; the parent's "last reported"
        // checks rely on each key being written by only one child, whose own lines stay in order.
        for (KilledChild* child : children) {
            *all += child->readUntil("\ndone\n");
            QVERIFY(child->waitForFinished());
            QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        }
    }

    // In a child: one run of the operator tool on the children's database; its status, its messages in *output.
    static int pelmoractl(const QStringList& args, QString* output)
    {
        // Runs the operator tool under the English environment against the children's database,
        // with --db appended to the given arguments.
        QProcess p;
        p.setProcessEnvironment(TestEnv::english());
        p.start(QStringLiteral(PELMORACTL_EXE),
                args + QStringList{QStringLiteral("--db"), qEnvironmentVariable(kChildDb)});
        // Waits up to two minutes; a hung tool is killed and reaped, and -1 marks the step as
        // failed.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            *output = QStringLiteral("no answer within two minutes");
            return -1;
        }
        *output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
        // A crash also gives -1; otherwise the tool's exit code is returned, with its standard
        // output and error joined and trimmed.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // In a child: one of the steps on accounts, member lists and the shared mailbox that every child takes in turn
    // (step 0 to 4), reported as the parent's checks read them.
    void contendOnAccounts(int step, int me, int n, int processes, const CurrentUser& user)
    {
        // Newlines in the message become spaces so that the parent, which splits the output on
        // newlines, reads each failure as one line.
        const auto failed = [](const QString& what, const QString& message) {
            say(QStringLiteral("failure %1: %2")
                    .arg(what, QString(message).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        };
        const QString mine = QStringLiteral("a%1").arg(me);
        // The account edited by others rotates with the round; e.g. with 4 processes, me=1 and n=5
        // gives a2.
        const QString other = QStringLiteral("a%1").arg((me + n) % processes);
        switch (step) {
        // Locks on even rounds and unlocks on odd ones; the printed 1 or 0 is what the parent
        // compares with the account's stored IsUse.
        case 0: {
            // Locks and unlocks its own account while the others edit it.
            const bool lock = n % 2 == 0;
            QStringList args{QStringLiteral("user"), QStringLiteral("lock"), QStringLiteral("--account"), mine};
            if (!lock)
                args << QStringLiteral("--unlock");
            QString output;
            if (pelmoractl(args, &output) == 0)
                say(QStringLiteral("lock %1 %2").arg(mine).arg(int(lock)));
            else
                failed(QStringLiteral("user lock"), output);
            break;
        }
        // Several children may set the same account's position, so the parent only checks that the
        // stored value is one of those reported.
        case 1: {
            const QString position = QStringLiteral("p%1-%2").arg(me).arg(n);
            QString output;
            if (pelmoractl({QStringLiteral("user"), QStringLiteral("set"), QStringLiteral("--account"), other,
                            QStringLiteral("--position"), position},
                           &output) == 0)
                say(QStringLiteral("position %1 %2").arg(other, position));
            else
                failed(QStringLiteral("user set"), output);
            break;
        }
        case 2: {
            // The users window: the account as shown, then its position and this child's folder row changed.
            UserEditing users(db(), user);
            const qint64 account = id(QStringLiteral("SELECT ID FROM T_User WHERE ZH=?"), {other});
            UserEditing::Fields shown;
            Outcome o = users.load(account, &shown);
            UserEditing::Fields edited = shown;
            const qint64 folder = publicFolder(me);
            const QString rights = ticksText(ticksFor(n, me));
            // An account without folder rows is treated as having an empty list.
            QList<UserEditing::FolderRow> rows = shown.folders.value_or(QList<UserEditing::FolderRow>());
            // Drops any existing row for this child's folder so that the saved list holds exactly
            // one row for it.
            rows.removeIf([folder](const UserEditing::FolderRow& r) { return r.folderId == folder; });
            rows << UserEditing::FolderRow{folder, true, rights};
            edited.folders = rows;
            edited.zw = QStringLiteral("w%1-%2").arg(me).arg(n);
            // Widens the gap between load and save so that other children's writes to the same
            // account land in between.
            QThread::msleep(20); // the form is open a while
            // If the load failed, the save is skipped and the load's message is reported.
            if (o.ok())
                o = users.saveEdited(account, shown, edited);
            if (o.ok()) {
                say(QStringLiteral("position %1 %2").arg(other, edited.zw));
                // Only child me writes rows for folder p<me>, so the parent keys the last grid
                // entry by account and folder.
                say(QStringLiteral("grid %1 %2 %3").arg(other).arg(folder).arg(rights));
            } else {
                failed(QStringLiteral("users window"), o.message);
            }
            break;
        }
        case 3: {
            // The member grid of the shared folder: this child's own account added, changed or removed.
            FolderMembers members(db(), user);
            // Every child loads and saves the member list of the one shared "members" folder.
            const qint64 folder = id(QStringLiteral("SELECT ID FROM T_Zx_Class WHERE MC='members'"));
            const qint64 account = id(QStringLiteral("SELECT ID FROM T_User WHERE ZH=?"), {mine});
            QList<FolderMembers::Member> loaded;
            QString error;
            if (!members.load(folder, &loaded, &error)) {
                failed(QStringLiteral("members"), error);
                break;
            }
            QList<FolderMembers::Row> shown, rows;
            for (const FolderMembers::Member& m : loaded)
                shown << FolderMembers::Row{m.id, m.rights};
            rows = shown;
            rows.removeIf([account](const FolderMembers::Row& r) { return r.userId == account; });
            // Every third round (n = 0, 3, 6, ...) the child removes itself; otherwise it adds
            // itself with the ticks for this round.
            const bool leave = n % 3 == 0;
            QThread::msleep(20); // the grid is open a while
            if (!leave)
                rows << FolderMembers::Row{account, ticksFor(n, me)};
            // Saves the new rows together with the rows as loaded.
            const Outcome o = members.save(folder, rows, shown);
            if (o.ok())
                say(QStringLiteral("member %1 %2")
                        .arg(mine, leave ? QStringLiteral("gone") : ticksText(ticksFor(n, me))));
            else
                failed(QStringLiteral("members"), o.message);
            break;
        }
        case 4: {
            // A desk of the shared mailbox: a message in, a poll; most popups come on the screen, some cannot and
            // are given back.
            qint64 sent = 0;
            const QDateTime now = QDateTime::currentDateTime();
            // Sends a message to the shared "inbox" account; the new row's ID comes back in sent
            // and is printed for the parent's check.
            if (!MessageCentre::AddMessage(db(), QStringLiteral("inbox"), 0, QStringLiteral("m%1-%2").arg(me).arg(n), 1,
                                           QString(), QString(), 0, 0, 0, QDateTime(), now, now, &sent)) {
                failed(QStringLiteral("message"), db().lastError());
                break;
            }
            say(QStringLiteral("sent %1").arg(sent));
            QList<MessageRow> due;
            QString error;
            if (!MessagePoll::fetch(db(), QStringLiteral("inbox"), now, &due, nullptr, &error)) {
                failed(QStringLiteral("poll"), error);
                break;
            }
            QThread::msleep(20); // the popups take a moment to come on the screen
            QList<MessageRow> shown;
            QList<qint64> back;
            for (const MessageRow& row : due) {
                // Rows whose ID matches the child's index modulo 4 are given back; e.g. child 1
                // gives back row 9 and shows row 10.
                if (row.id % 4 == me % 4)
                    back << row.id;
                else
                    shown << row;
            }
            // release runs only if markShown succeeded; either failure ends the step before any
            // "shown" line is printed.
            if (!MessagePoll::markShown(db(), QStringLiteral("inbox"), shown, now, &error) ||
                !MessagePoll::release(db(), QStringLiteral("inbox"), back, &error)) {
                failed(QStringLiteral("poll"), error);
                break;
            }
            // Printed only after both calls succeed; the parent expects each message ID exactly
            // once across all "shown" lines and its own final poll.
            for (const MessageRow& row : shown)
                say(QStringLiteral("shown %1").arg(row.id));
            break;
        }
        }
    }

    // In a child: everybody starts together once the parent has seen all of them ready.
    static void readyThenWaitForGo()
    {
        // Prints "ready" and then checks for the go file every 5 ms.
        say(QStringLiteral("ready"));
        const QString go = qEnvironmentVariable(kChildGo);
        while (!QFile::exists(go))
            QThread::msleep(5);
    }

    static void say(const QString& line)
    {
        // Flushes each line so that the parent's readUntil sees it while the child is still
        // running.
        printf("%s\n", qPrintable(line));
        fflush(stdout);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        // Whether this process is a child comes from opening the database named by kChildDb; a
        // child then needs an open connection and skips the parent's setup.
        m_child = KilledChild::openChildDb(kChildDb, &m_childDb, &error);
        if (m_child) {
            QVERIFY2(m_childDb.isOpen(), qPrintable(error));
            return;
        }
        PELMORA_REQUIRE_DB(m_t);
        // The parent needs its temporary directory for go files and seed files.
        QVERIFY(m_dir.isValid());
    }

    // One client: imports versions, creates and moves folders, saves its public folder's members, shares and
    // polls messages in turn until its time is up. Every result and every failure goes to standard output.
    void childWorks()
    {
        // In the parent this slot only skips.
        if (!m_child)
            QSKIP("runs in the child");
        const int me = qEnvironmentVariableIntValue(kChildIndex);
        const int seconds = qEnvironmentVariableIntValue(kChildSeconds);
        // All lookups and the input file are prepared before "ready", so the timed loop starts
        // with nothing but the operations left.
        const CurrentUser user = admin();
        const qint64 root = rootFolder();
        QList<qint64> documents, users;
        for (int d = 0; d < kDocuments; ++d)
            documents << documentId(d);
        for (int u = 1; u <= kUsers; ++u)
            users << userId(u);
        const qint64 myFolder = publicFolder(me);
        // A per-process, per-child file name in the system temporary directory; its 3000+me bytes
        // of the letter 'a'+me give each child its own content.
        const QString input =
            QDir(QDir::tempPath())
                .filePath(
                    QStringLiteral("pelmora-concurrency-%1-%2.doc").arg(QCoreApplication::applicationPid()).arg(me));
        {
            QFile f(input);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(3000 + me, char('a' + me)));
        }
        // Removes the input file on every exit from the slot.
        const auto cleanup = qScopeGuard([&] { QFile::remove(input); });
        readyThenWaitForGo();

        const auto failed = [](const QString& what, const QString& message) {
            say(QStringLiteral("failure %1: %2")
                    .arg(what, QString(message).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        };
        // n counts rounds; n % 5 picks one of five operations in turn until the deadline.
        QDeadlineTimer deadline(seconds * 1000);
        qint64 lastFolder = 0;
        for (int n = 0; !deadline.hasExpired(); ++n) {
            switch (n % 5) {
            case 0: {
                DocumentImport::Target target;
                target.versionMode = true;
                // Rotates through the documents; e.g. me=2, n=5 imports into d1. The printed line
                // holds the document, the new row ID and its version number.
                target.documentId = documents.at((me + n) % kDocuments);
                const auto r = DocumentImport(db(), user).importFile(input, target);
                if (r.status == DocumentImport::Status::Imported)
                    say(QStringLiteral("version %1 %2 %3").arg(target.documentId).arg(r.id).arg(r.version));
                else
                    failed(QStringLiteral("import"), r.message);
                break;
            }
            case 1: {
                FolderEditing editing(db(), user);
                FolderEditing::Fields f;
                // Unique name per child and round, created directly under the root.
                f.mc = QStringLiteral("c%1-%2").arg(me).arg(n);
                f.upId = root;
                qint64 created = 0;
                // Folder ID 0 creates a new folder, whose ID comes back in created.
                Outcome o = editing.savePersonal(0, f, &created);
                if (!o.ok()) {
                    failed(QStringLiteral("new folder"), o.message);
                    break;
                }
                // The previous one moves under the new one.
                qint64 parent = root;
                if (lastFolder > 0) {
                    FolderEditing::Fields moved;
                    // Loads the previous folder and sets its parent to the new one; the save runs
                    // only if the load succeeded.
                    o = editing.load(1, lastFolder, &moved);
                    moved.upId = created;
                    if (o.ok())
                        o = editing.savePersonal(lastFolder, moved);
                    if (!o.ok())
                        failed(QStringLiteral("move folder"), o.message);
                    else
                        say(QStringLiteral("folder %1 %2").arg(lastFolder).arg(created));
                }
                say(QStringLiteral("folder %1 %2").arg(created).arg(parent));
                lastFolder = created;
                break;
            }
            case 2: {
                QList<FolderMembers::Row> rows;
                // One entry per seeded user, with index u standing for u<u+1>, using the ticks for
                // this round.
                for (int u = 0; u < kUsers; ++u)
                    rows << FolderMembers::Row{users.at(u), ticksFor(n, u)};
                const Outcome o = FolderMembers(db(), user).save(myFolder, rows);
                // The parent keeps the highest n reported for each folder and recomputes every
                // user's expected rights from it.
                if (o.ok())
                    say(QStringLiteral("members %1 %2").arg(myFolder).arg(n));
                else
                    failed(QStringLiteral("members"), o.message);
                break;
            }
            case 3: {
                // Shares document n % 3 with user (me+n) % 8, with the flag set on odd rounds; the
                // printed user code counts from 1.
                const qint64 d = documents.at(n % kDocuments);
                const int u = (me + n) % kUsers;
                ComposeState compose;
                compose.MessageInfo = QStringLiteral("共享 %1").arg(n);
                const Outcome o =
                    CollabCommands(db(), user).share(QString::number(d), {{users.at(u), n % 2 == 1}}, true, compose);
                if (o.ok())
                    say(QStringLiteral("share %1 u%2").arg(d).arg(u + 1));
                else
                    failed(QStringLiteral("share"), o.message);
                break;
            }
            case 4: {
                // Polls one of the users' mailboxes in turn and marks what it fetched as shown.
                const QString code = QStringLiteral("u%1").arg((me + n) % kUsers + 1);
                QList<MessageRow> due;
                QString error;
                const QDateTime now = QDateTime::currentDateTime();
                if (!MessagePoll::fetch(db(), code, now, &due, nullptr, &error) ||
                    !MessagePoll::markShown(db(), code, due, now, &error))
                    failed(QStringLiteral("poll"), error);
                else
                    say(QStringLiteral("poll %1 %2").arg(code).arg(due.size()));
                break;
            }
            }
        }
        // The parent's runChildren reads each child up to this line.
        say(QStringLiteral("done"));
    }

    // One client on the objects every client works on: creates documents from the one template while others rename
    // it, copies, moves and renames the same two documents, makes departments others make too, locks, sets and
    // edits the same accounts, saves the member list of one folder and polls one shared mailbox. Reports each
    // result and failure on standard output.
    void childContends()
    {
        if (!m_child)
            QSKIP("runs in the child");
        const int me = qEnvironmentVariableIntValue(kChildIndex);
        const int seconds = qEnvironmentVariableIntValue(kChildSeconds);
        const int processes = qEnvironmentVariableIntValue(kChildProcesses);
        const CurrentUser user = admin();
        const qint64 root = rootFolder();
        // The single template row, flagged IsMB=1 by the parent; documents are created from it
        // while other children rename it.
        const qint64 templateId = id(QStringLiteral("SELECT ID FROM T_FileInfo WHERE IsMB=1"));
        const qint64 first = documentId(0);
        // The same two documents, as an "id0,id1" list, for every copy and move.
        const QString pair = QStringLiteral("%1,%2").arg(first).arg(documentId(1));
        // Moves alternate between the root and the personal "shared" folder by (me+n) % 2.
        const qint64 folders[2] = {root, id(QStringLiteral("SELECT ID FROM T_Hx_Class WHERE MC='shared'"))};
        // Passed to every template creation as its working directory.
        QTemporaryDir rebuilt;
        QVERIFY(rebuilt.isValid());
        readyThenWaitForGo();

        // Prints the success text, or a one-line failure with its newlines replaced.
        const auto report = [](const QString& what, const Outcome& o, const QString& done) {
            say(o.ok() ? done
                       : QStringLiteral("failure %1: %2")
                             .arg(what, QString(o.message).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        };
        QDeadlineTimer deadline(seconds * 1000);
        for (int n = 0; !deadline.hasExpired(); ++n) {
            // An eleven-step rotation: steps 0 to 5 work on documents and departments, and steps 6
            // to 10 are account steps 0 to 4, run with round n/11.
            switch (n % 11) {
            case 0: {
                DocumentFromTemplate::Target target;
                target.folderId = root;
                target.text = QStringLiteral("root");
                OpenedDocument opened;
                const Outcome o =
                    DocumentFromTemplate(db(), user)
                        .create(templateId, QStringLiteral("t%1-%2").arg(me).arg(n), target, rebuilt.path(), &opened);
                report(QStringLiteral("create"), o, QStringLiteral("created %1").arg(opened.row.id));
                break;
            }
            case 1:
                report(QStringLiteral("rename template"),
                       DocumentRename(db(), user).renameTemplate(templateId, QStringLiteral("tpl%1-%2").arg(me).arg(n)),
                       QStringLiteral("template-renamed"));
                break;
            case 2:
                report(QStringLiteral("copy"), DocumentCopy(db(), user).copy(pair, root), QStringLiteral("copied"));
                break;
            case 3:
                report(QStringLiteral("move"),
                       DocumentMove(db(), user).move(pair, QStringLiteral("d0\nd1"), folders[(me + n) % 2]),
                       QStringLiteral("moved"));
                break;
            case 4:
                report(QStringLiteral("rename"),
                       DocumentRename(db(), user).renameDocument(first, QStringLiteral("d0-%1-%2").arg(me).arg(n)),
                       QStringLiteral("renamed"));
                break;
            case 5: {
                qint64 dept = 0;
                const Outcome o =
                    DeptEditing(db(), user).ensurePath(QStringLiteral("总公司/部门%1").arg(n / 6 % 4), &dept);
                report(QStringLiteral("department"), o, QStringLiteral("department %1").arg(dept));
                break;
            }
            default:
                contendOnAccounts(n % 11 - 6, me, n / 11, processes, user);
                break;
            }
        }
        say(QStringLiteral("done"));
    }

    // Clients at once on one database (8 on PostgreSQL, 4 on SQLite): no failure ("database is locked" or any
    // other), no reported row missing afterwards, no version number or share given twice, and each user's rights
    // string holds the last entry every client saved for its folder, however the saves interleaved.
    void clientsAtOnceLoseNothing()
    {
        if (m_child)
            QSKIP("runs in the parent");
        // Defaults to 8 clients on PostgreSQL and 4 otherwise; both settings can be raised through
        // the environment.
        const int processes = setting("PELMORA_CONCURRENCY_PROCESSES", TestDb::isPostgres() ? 8 : 4);
        const int seconds = setting("PELMORA_CONCURRENCY_SECONDS", 10);
        // Starts from a fresh database, so all counts below cover only this run.
        QVERIFY(m_t.reset());
        const qint64 root = rootFolder();
        for (int d = 0; d < kDocuments; ++d) {
            // The same seed file is rewritten for each document with 700000 bytes of the digit d.
            const QString path = m_dir.filePath(QStringLiteral("d.bin"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(700000, char('0' + d)));
            f.close();
            DocumentFixture::NewRow row;
            row.name = QStringLiteral("d%1").arg(d);
            row.ext = QStringLiteral("doc");
            row.folderId = root;
            row.creator = QStringLiteral("Admin");
            QVERIFY(DocumentFixture::insertWithFile(db(), row, path) > 0);
        }
        // Users u1..u8 in department 1, the members every child's folder save lists.
        for (int u = 1; u <= kUsers; ++u)
            QVERIFY(db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID) VALUES(?,?,1)"),
                             {QStringLiteral("u%1").arg(u), QStringLiteral("用户%1").arg(u)}));
        // One public folder p<i> per child, so each folder has only one writer.
        for (int i = 0; i < processes; ++i)
            QVERIFY(db().run(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort,Creator) VALUES(?,0,0,'Admin')"),
                             {QStringLiteral("p%1").arg(i)}));

        QByteArray all;
        runChildren(QStringLiteral("childWorks"), processes, seconds, &all);
        // A failed check inside runChildren only returns from that helper, so the test has to stop
        // here too.
        if (QTest::currentTestFailed())
            return;

        QStringList failures;
        QList<QStringList> versions, folders, shares;
        QMap<qint64, int> lastMembers; // folder -> the n of its last save
        int polls = 0, operations = 0;
        // Lines that match none of these words, such as "ready" and "done", are skipped and not
        // counted as operations.
        for (const QByteArray& raw : all.split('\n')) {
            const QString line = QString::fromUtf8(raw);
            const QStringList w = line.split(QLatin1Char(' '));
            if (line.startsWith(QLatin1String("failure ")))
                failures << line;
            else if (w.first() == QLatin1String("version"))
                versions << w;
            else if (w.first() == QLatin1String("folder"))
                folders << w;
            else if (w.first() == QLatin1String("share"))
                shares << w;
            else if (w.first() == QLatin1String("members"))
                lastMembers[w.at(1).toLongLong()] = qMax(lastMembers.value(w.at(1).toLongLong(), -1), w.at(2).toInt());
            else if (w.first() == QLatin1String("poll"))
                ++polls;
            else
                continue;
            ++operations;
        }
        // Shows at most the first 20 failures.
        QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 20).join(QLatin1Char('\n'))));
        // Each kind of operation has to have happened at least once for the checks below to mean
        // anything.
        QVERIFY(!versions.isEmpty() && !folders.isEmpty() && !shares.isEmpty() && polls > 0);

        // Versions: each reported row is there with its number; no chain holds a number twice.
        qint64 rowsChecked = 0;
        // Field 2 is the version row's ID and field 3 its version number.
        for (const QStringList& v : versions) {
            const DocumentRow row = DocumentFixture::row(db(), v.at(2).toLongLong());
            QVERIFY2(row.id > 0, qPrintable(v.join(QLatin1Char(' ')) + QStringLiteral(": row missing")));
            QCOMPARE(row.fileVers, v.at(3).toInt());
            ++rowsChecked;
        }
        // As many version rows exist as were reported, so no failed import left a row behind.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE UpID<>0")).toLongLong(),
                 qint64(versions.size()));
        // No document holds the same version number twice.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT UpID,FileVers FROM T_FileInfo WHERE UpID<>0 "
                                            "GROUP BY UpID,FileVers HAVING COUNT(*)>1) x"))
                     .toLongLong(),
                 qint64(0));
        // Folders: each one exists under the parent it was last given.
        QMap<qint64, qint64> parentOf;
        // Later lines override earlier ones, so a moved folder ends with the parent it was last
        // given.
        for (const QStringList& f : folders)
            parentOf[f.at(1).toLongLong()] = f.at(2).toLongLong();
        for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
            bool ok = false;
            // A missing folder gives either a failed query or a null value.
            const QVariant up = db().scalar(QStringLiteral("SELECT UpID FROM T_Hx_Class WHERE ID=?"), {it.key()}, &ok);
            QVERIFY2(ok && !up.isNull(), qPrintable(QStringLiteral("folder %1 missing").arg(it.key())));
            QCOMPARE(up.toLongLong(), it.value());
            ++rowsChecked;
        }
        // Shares: every one reported is there, none twice.
        for (const QStringList& s : shares) {
            // A (document, user) pair may be shared several times, yet exactly one share row has
            // to exist for each.
            QVERIFY2(db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileShare WHERE FileID=? AND UserCode=?"),
                                 {s.at(1).toLongLong(), s.at(2)})
                             .toLongLong() == 1,
                     qPrintable(s.join(QLatin1Char(' ')) + QStringLiteral(": not exactly one share row")));
            ++rowsChecked;
        }
        // The mailbox has to hold at least as many messages as there were shares.
        QVERIFY(db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_MessageBox")).toLongLong() >= shares.size());
        // Rights strings: every user holds, for every folder, the entry of that folder's last save.
        for (auto it = lastMembers.cbegin(); it != lastMembers.cend(); ++it) {
            QList<FolderMembers::Member> members;
            QString error;
            QVERIFY2(FolderMembers(db(), admin()).load(it.key(), &members, &error), qPrintable(error));
            // Each saved folder has to list all kUsers users.
            QCOMPARE(members.size(), kUsers);
            for (const FolderMembers::Member& m : members) {
                // Turns the account code back into ticksFor's index; e.g. "u3" gives 2.
                const int u = int(db().scalar(QStringLiteral("SELECT ZH FROM T_User WHERE ID=?"), {m.id})
                                      .toString()
                                      .mid(1)
                                      .toInt()) -
                              1;
                QCOMPARE(ticksText(m.rights), ticksText(ticksFor(it.value(), u)));
                ++rowsChecked;
            }
        }
        // Runs the database-wide content check, which has to report no finding.
        QList<ContentCheck::Finding> findings;
        ContentCheck::Totals totals;
        QString error;
        QVERIFY2(ContentCheck::checkDatabase(db(), &findings, &totals, &error), qPrintable(error));
        QVERIFY2(findings.isEmpty(), qPrintable(findings.isEmpty() ? QString() : findings.first().describe()));

        // Prints the run's figures as "figure: concurrency <backend> name value" lines on standard
        // output.
        const QString test = QStringLiteral("concurrency %1").arg(TestDb::backend());
        printf("figure: %s processes %d\nfigure: %s seconds %d\nfigure: %s operations %d\n"
               "figure: %s versions %lld\nfigure: %s rows_checked %lld\nfigure: %s failures 0\n",
               qPrintable(test), processes, qPrintable(test), seconds, qPrintable(test), operations, qPrintable(test),
               qint64(versions.size()), qPrintable(test), rowsChecked, qPrintable(test));
        fflush(stdout);
    }

    // Clients at once on the same objects: every creation from the template reported done is stored once with
    // content that rebuilds, none reported failed is stored, no copy, move or rename fails (a deadlock is run again,
    // never shown), and no department is made twice. On the accounts: every lock and unlock reported is the state
    // its account ends in, every folder row and member entry is the last one reported for it, every position is
    // one that was reported, and every message of the shared mailbox is shown exactly once.
    void clientsOnTheSameObjectsLoseNothing()
    {
        if (m_child)
            QSKIP("runs in the parent");
        // Same defaults and overrides as the test above.
        const int processes = setting("PELMORA_CONCURRENCY_PROCESSES", TestDb::isPostgres() ? 8 : 4);
        const int seconds = setting("PELMORA_CONCURRENCY_SECONDS", 10);
        QVERIFY(m_t.reset());
        const qint64 root = rootFolder();
        const QString path = m_dir.filePath(QStringLiteral("t.bin"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file from which the template and the two documents are stored.
        f.write(QByteArray(1000000, 'T'));
        f.close();
        // Two chunks each: a copy under a stale name shows as chunks the content check does not accept.
        DocumentFixture::NewRow row;
        row.ext = QStringLiteral("doc");
        row.creator = QStringLiteral("Admin");
        row.name = QStringLiteral("tpl");
        // The template is inserted without a folder and then flagged as a template by the update
        // below.
        const qint64 templateId = DocumentFixture::insertWithFile(db(), row, path);
        QVERIFY(templateId > 0);
        QVERIFY(
            db().run(QStringLiteral("UPDATE T_FileInfo SET IsMB=1,IsMBGK=0,FileHXClass=0 WHERE ID=?"), {templateId}));
        // d0 and d1 under the root, stored from the same file as the template.
        row.folderId = root;
        for (int d = 0; d < 2; ++d) {
            row.name = QStringLiteral("d%1").arg(d);
            QVERIFY(DocumentFixture::insertWithFile(db(), row, path) > 0);
        }
        FolderEditing::Fields folder;
        folder.mc = QStringLiteral("shared");
        folder.upId = root;
        // The personal "shared" folder that half of the moves target.
        QVERIFY(FolderEditing(db(), admin()).savePersonal(0, folder).ok());
        // For each child, an account a<i> with an empty position and a public folder p<i>.
        for (int i = 0; i < processes; ++i) {
            QVERIFY(db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID,Zw) VALUES(?,?,1,'')"),
                             {QStringLiteral("a%1").arg(i), QStringLiteral("帐号%1").arg(i)}));
            QVERIFY(db().run(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort,Creator) VALUES(?,0,0,'Admin')"),
                             {QStringLiteral("p%1").arg(i)}));
        }
        // The shared mailbox account and the folder whose member list every child saves.
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID) VALUES('inbox','收件',1)")));
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort,Creator) VALUES('members',0,0,'Admin')")));

        QByteArray all;
        runChildren(QStringLiteral("childContends"), processes, seconds, &all);
        if (QTest::currentTestFailed())
            return;

        // First words of the success lines that are only counted.
        const QStringList kDone{QStringLiteral("template-renamed"), QStringLiteral("copied"), QStringLiteral("moved"),
                                QStringLiteral("renamed"), QStringLiteral("department")};
        QStringList failures;
        QList<qint64> created;
        QMap<QString, int> done;
        QMap<QString, QString> lastLock, lastMember;    // account -> the last state reported for it
        QMap<QPair<QString, qint64>, QString> lastGrid; // account and folder -> the rights last saved
        QMap<QString, QSet<QString>> positions;
        QList<qint64> sent;
        const QStringList kAccountSteps{QStringLiteral("lock"), QStringLiteral("member"), QStringLiteral("grid"),
                                        QStringLiteral("position")};
        // Counts account-step reports; failure lines begin with "failure" and are not counted.
        int accountSteps = 0;
        QMap<qint64, int> shown;
        for (const QByteArray& raw : all.split('\n')) {
            const QString line = QString::fromUtf8(raw);
            const QStringList w = line.split(QLatin1Char(' '));
            // Lock, member and grid keys are each written by one child only, so the last line kept
            // per key is that child's last report.
            if (kAccountSteps.contains(w.first()))
                ++accountSteps;
            if (line.startsWith(QLatin1String("failure ")))
                failures << line;
            else if (w.first() == QLatin1String("lock"))
                lastLock[w.at(1)] = w.at(2);
            else if (w.first() == QLatin1String("member"))
                lastMember[w.at(1)] = w.at(2);
            else if (w.first() == QLatin1String("grid"))
                lastGrid[{w.at(1), w.at(2).toLongLong()}] = w.at(3);
            else if (w.first() == QLatin1String("position"))
                positions[w.at(1)].insert(w.at(2));
            else if (w.first() == QLatin1String("sent"))
                sent << w.at(1).toLongLong();
            else if (w.first() == QLatin1String("shown"))
                ++shown[w.at(1).toLongLong()];
            else if (line.startsWith(QLatin1String("created ")))
                created << line.mid(8).toLongLong();
            else if (kDone.contains(line.section(QLatin1Char(' '), 0, 0)))
                ++done[line.section(QLatin1Char(' '), 0, 0)];
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 20).join(QLatin1Char('\n'))));
        // Creations, copies, moves and renames each have to have succeeded at least once.
        QVERIFY(!created.isEmpty() && done.value(QStringLiteral("copied")) > 0 &&
                done.value(QStringLiteral("moved")) > 0 && done.value(QStringLiteral("renamed")) > 0);

        // Every creation reported is stored once with the template's size; nothing else came from the template.
        for (qint64 id : created)
            QCOMPARE(DocumentFixture::row(db(), id).fileSize, qint64(1000000));
        // Non-template rows named 't...' match the reported creations exactly, so no failed
        // creation left a row.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE IsMB=0 AND FileName LIKE 't%'"))
                     .toLongLong(),
                 qint64(created.size()));
        // Each successful copy of the pair adds two rows named "复件 ...".
        QCOMPARE(
            db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE FileName LIKE '复件 %'")).toLongLong(),
            qint64(2 * done.value(QStringLiteral("copied"))));
        // No department name appears twice under the same parent.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT UpID,MC FROM T_Dept GROUP BY UpID,MC "
                                            "HAVING COUNT(*)>1) x"))
                     .toLongLong(),
                 qint64(0));
        DocumentFixture::verifyClean(db());

        // Accounts: no save undid a lock, a folder row or a member entry written by another, nor wrote a stale
        // position.
        QVERIFY(!lastLock.isEmpty() && !lastMember.isEmpty() && !lastGrid.isEmpty() && !positions.isEmpty());
        // Each account's IsUse equals the last lock state reported for it.
        for (auto it = lastLock.cbegin(); it != lastLock.cend(); ++it)
            QCOMPARE(db().scalar(QStringLiteral("SELECT IsUse FROM T_User WHERE ZH=?"), {it.key()}).toString(),
                     it.value());
        // The stored position has to be one that some child reported for that account.
        for (auto it = positions.cbegin(); it != positions.cend(); ++it) {
            const QString stored =
                db().scalar(QStringLiteral("SELECT Zw FROM T_User WHERE ZH=?"), {it.key()}).toString();
            QVERIFY2(it.value().contains(stored), qPrintable(it.key() + QStringLiteral(": ") + stored));
        }
        // Reloads each account as the users window does; a missing folder row reads as "none",
        // which no report prints.
        for (auto it = lastGrid.cbegin(); it != lastGrid.cend(); ++it) {
            UserEditing::Fields f;
            QVERIFY(UserEditing(db(), admin())
                        .load(id(QStringLiteral("SELECT ID FROM T_User WHERE ZH=?"), {it.key().first}), &f)
                        .ok());
            QString stored = QStringLiteral("none");
            for (const UserEditing::FolderRow& r : *f.folders) {
                if (r.folderId == it.key().second)
                    stored = r.rights;
            }
            QVERIFY2(stored == it.value(), qPrintable(QStringLiteral("%1 folder %2: %3 stored, %4 saved last")
                                                          .arg(it.key().first)
                                                          .arg(it.key().second)
                                                          .arg(stored, it.value())));
        }
        QList<FolderMembers::Member> members;
        QVERIFY(FolderMembers(db(), admin())
                    .load(id(QStringLiteral("SELECT ID FROM T_Zx_Class WHERE MC='members'")), &members));
        // Keys each stored member by the display text before its first '('.
        QMap<QString, QString> storedMembers;
        for (const FolderMembers::Member& m : members)
            storedMembers[m.display.section(QLatin1Char('('), 0, 0)] = ticksText(m.rights);
        for (auto it = lastMember.cbegin(); it != lastMember.cend(); ++it)
            QCOMPARE(storedMembers.value(it.key(), QStringLiteral("gone")), it.value());
        // No member remains whose last report was leaving.
        QCOMPARE(storedMembers.size(), int(std::count_if(lastMember.cbegin(), lastMember.cend(),
                                                         [](const QString& v) { return v != QLatin1String("gone"); })));

        // The shared mailbox: what the desks gave back waits and is shown by the last poll; nothing twice.
        QList<MessageRow> rest;
        QString error;
        const QDateTime now = QDateTime::currentDateTime();
        // A final poll picks up the messages the desks gave back, as a last desk would.
        QVERIFY2(MessagePoll::fetch(db(), QStringLiteral("inbox"), now, &rest, nullptr, &error), qPrintable(error));
        QVERIFY(MessagePoll::markShown(db(), QStringLiteral("inbox"), rest, now, &error));
        for (const MessageRow& row : rest)
            ++shown[row.id];
        QVERIFY(!sent.isEmpty());
        std::sort(sent.begin(), sent.end());
        // QMap keys come out sorted, so this checks that the IDs shown are exactly the IDs sent.
        QCOMPARE(shown.keys(), sent);
        for (auto it = shown.cbegin(); it != shown.cend(); ++it)
            QVERIFY2(it.value() == 1,
                     qPrintable(QStringLiteral("message %1 shown %2 times").arg(it.key()).arg(it.value())));
        // No inbox message is left unshown.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_MessageBox WHERE UserCode='inbox' AND Is_Show<>1"))
                     .toLongLong(),
                 qint64(0));

        // Prints the contention figures, one count per kind of completed operation.
        const QString test = QStringLiteral("contention %1").arg(TestDb::backend());
        printf("figure: %s processes %d\nfigure: %s created %lld\n", qPrintable(test), processes, qPrintable(test),
               qint64(created.size()));
        for (auto it = done.cbegin(); it != done.cend(); ++it)
            printf("figure: %s %s %d\n", qPrintable(test), qPrintable(it.key()), it.value());
        printf("figure: %s account_reports %lld\nfigure: %s messages_shown %lld\n", qPrintable(test),
               qint64(accountSteps), qPrintable(test), qint64(shown.size()));
        printf("figure: %s failures 0\n", qPrintable(test));
        fflush(stdout);
    }
};

int main(int argc, char* argv[])
{
    // Sets up the test environment before the application object exists.
    TestEnv::setUp();
    QCoreApplication app(argc, argv);
    TestConcurrency test;
    // A child is started with one slot name as its argument, so QtTest runs only that slot besides
    // initTestCase.
    return QTest::qExec(&test, argc, argv);
}

#include "TestConcurrency.moc"
