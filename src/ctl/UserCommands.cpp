/*
 * Implements the user, dept and import-users commands. Each command builds a Context that holds
 * its message prefix, its output streams, the database and the acting user, which open fills from
 * --db and --as. The changes go through UserEditing, DeptEditing and UserImport, with their right
 * checks skipped. user add and user set run in a write transaction that finish commits on success
 * or rolls back on failure, and each result becomes an exit status through show. Status 0 means
 * success, 1 means a refused or failed operation, and 2 means a usage or connection error.
 */
#include "Ctl.h"
#include "CtlOptions.h"

#include "admin/DeptEditing.h"
#include "admin/UserEditing.h"
#include "admin/UserImport.h"
#include "data/Db.h"
#include "data/FolderTable.h"
#include "data/TextRoutines.h"

#include <QFile>
#include <QSqlQuery>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

// Operator commands for accounts and departments. Every change goes through the same core as the users window
// and leaves the same T_Log line, written in the name of --as (default Admin). Passwords are read from the
// terminal without echo, or as the first line of standard input; never from the command line.
namespace {

struct Context
{
    // The name is placed after the program name in every error line.
    QString name; // "user add" for messages
    QTextStream& out;
    QTextStream& err;
    Db db;
    // The actor is filled by open; until then it holds only a default-constructed value.
    CurrentUser actor;
};

// The operator works with the database's own credentials: the --as account names the log lines, its function
// rights do not bind him.
UserEditing userEditing(Context& c)
{
    // A fresh editor is built on each call, with the shared database and actor.
    UserEditing editing(c.db, c.actor);
    editing.skipRightCheck();
    return editing;
}

DeptEditing deptEditing(Context& c)
{
    DeptEditing editing(c.db, c.actor);
    editing.skipRightCheck();
    return editing;
}

// Usage errors always exit with 2, while show reports operation failures with 1.
int usageError(Context& c, const QString& text)
{
    c.err << "pelmoractl " << c.name << ": " << text << "\n";
    return 2;
}

int show(Context& c, const Outcome& o)
{
    if (o.ok()) {
        // A successful Outcome with no message still prints a generic completion line.
        c.out << (o.message.isEmpty() ? Pelmoractl::tr("完成") : o.message) << "\n";
        return 0;
    }
    c.err << "pelmoractl " << c.name << ": " << o.message << "\n";
    return 1;
}

// Ends the command's transaction (a department created for a refused save goes with it) and shows the outcome.
int finish(Context& c, const Outcome& o)
{
    // With no open transaction, for example after user lock, the outcome is shown as it is.
    if (c.db.inTransaction()) {
        // A failed commit turns a successful save into a failure, so status 0 is given only for
        // work that was actually committed.
        if (o.ok() && !c.db.commit())
            return show(c, Outcome::failed(c.db.lastError()));
        if (!o.ok())
            c.db.rollback();
    }
    return show(c, o);
}

// Opens --db and fills the acting user from --as; 0 when ready, else the exit status.
int open(Context& c, const CtlOptions& opts)
{
    if (!opts.has(QStringLiteral("db")))
        return usageError(c, Pelmoractl::tr("必须给出 --db URL"));
    DbUrl url;
    QString error;
    if (!DbUrl::parse(opts.value(QStringLiteral("db")), &url, &error) || !c.db.open(url, &error))
        return usageError(c, error);
    // Without --as the actions are logged in the name of Admin.
    c.actor.usercode = opts.has(QStringLiteral("as")) ? opts.value(QStringLiteral("as")) : QStringLiteral("Admin");
    QSqlQuery q = c.db.exec(QStringLiteral("SELECT ZH, XM FROM T_User WHERE ZH=?"), {c.actor.usercode});
    if (!q.next())
        return usageError(c, Pelmoractl::tr("没有帐号“%1”，无法以其名义操作").arg(c.actor.usercode));
    // The account is taken back from the row, so the log lines use the spelling the database
    // stores and not the text typed after --as.
    c.actor.usercode = q.value(0).toString();
    c.actor.xm = q.value(1).toString();
    return 0;
}

// One line from the terminal without echo, or the first line of standard input when it is not a terminal.
QString readPassword(QTextStream& in, QTextStream& err, const QString& prompt)
{
    // Unlike askPassword in init-db, piped input gets no prompt at all.
    if (!isatty(STDIN_FILENO))
        return in.readLine();
    err << prompt;
    err.flush();
    termios old{};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    const QString line = in.readLine();
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    err << "\n";
    return line;
}

// --dept as an id or as a path of names; 0 with the status in *status when it names nothing.
qint64 department(Context& c, const QString& text, int* status)
{
    bool isId = false;
    // Text that parses as a number is taken as an id without a lookup, so "12" means department 12
    // and never a department named "12".
    const qint64 id = text.toLongLong(&isId);
    if (isId)
        return id;
    qint64 found = 0;
    // ensurePath resolves the path of names and can create the departments that are missing;
    // inside the command's transaction, those departments are rolled back with a refused save.
    const Outcome o = deptEditing(c).ensurePath(text, &found);
    if (!o.ok())
        *status = show(c, o);
    return found;
}

int userAdd(Context& c, const CtlOptions& opts, QTextStream& in)
{
    UserEditing::Fields f;
    f.zh = opts.value(QStringLiteral("account"));
    f.xm = opts.value(QStringLiteral("name"));
    f.zw = opts.value(QStringLiteral("position"));
    // The arguments are checked before the database is opened, so a usage error never touches it.
    if (f.zh.isEmpty() || f.xm.isEmpty())
        return usageError(c, Pelmoractl::tr("必须给出 --account 和 --name"));
    const QString manager = opts.value(QStringLiteral("manager"));
    if (opts.has(QStringLiteral("manager")) && manager != QLatin1String("0") && manager != QLatin1String("1"))
        return usageError(c, Pelmoractl::tr("--manager 只能为 0 或 1"));
    if (int status = open(c, opts))
        return status;
    int status = 0;
    // The department lookup and the save share this one transaction, which finish ends.
    if (!c.db.writeTransaction())
        return show(c, Outcome::failed(c.db.lastError()));
    if (opts.has(QStringLiteral("dept"))) {
        f.deptId = department(c, opts.value(QStringLiteral("dept")), &status);
        if (status)
            return status;
    }
    const bool generate = opts.flag(QStringLiteral("generate-password"));
    // A generated password is printed once, at the end; otherwise the password is read from the
    // terminal or from the first line of standard input.
    f.pwd = generate ? UserImport::generatePassword() : readPassword(in, c.err, Pelmoractl::tr("密码："));
    f.hxfwqx = 0;
    // Without --manager the account is not a manager, since only "1" counts as true.
    f.isManager = manager == QLatin1String("1");
    status = finish(c, userEditing(c).save(0, f));
    if (status != 0)
        return status;
    // The account keeps its letters and digits only: name the one that was stored.
    const QString stored = KeepLettersDigits(f.zh.trimmed());
    c.out << Pelmoractl::tr("已添加帐号 %1").arg(stored) << "\n";
    if (generate)
        c.out << Pelmoractl::tr("%1 的密码：%2").arg(stored, f.pwd) << "\n";
    return 0;
}

int userSet(Context& c, const CtlOptions& opts, QTextStream& in)
{
    const QString account = opts.value(QStringLiteral("account"));
    if (account.isEmpty())
        return usageError(c, Pelmoractl::tr("必须给出 --account"));
    const QString manager = opts.value(QStringLiteral("manager"));
    if (opts.has(QStringLiteral("manager")) && manager != QLatin1String("0") && manager != QLatin1String("1"))
        return usageError(c, Pelmoractl::tr("--manager 只能为 0 或 1"));
    if (int status = open(c, opts))
        return status;
    const QVariant id = c.db.scalar(QStringLiteral("SELECT ID FROM T_User WHERE ZH=?"), {account});
    // The account is looked up before the transaction and the password prompt, so a wrong name
    // fails at once.
    if (id.isNull())
        return show(c, Outcome::refused(QCoreApplication::translate("UserEditing", "此帐号已不存在！")));
    // Asked before the transaction: nobody waits on the row while the operator types.
    QString password;
    if (opts.flag(QStringLiteral("password"))) {
        password = readPassword(in, c.err, Pelmoractl::tr("新密码："));
        // A password made only of blanks is refused, just as an empty one is.
        if (password.trimmed().isEmpty())
            return show(c, Outcome::refused(
                               QCoreApplication::translate("UserEditing", "姓名、帐号和密码均不能为空，请重新输入。")));
    }
    UserEditing users = userEditing(c);
    // Read under the row's lock, and only the fields asked for are written: a lock, a member list or a right saved
    // meanwhile by another administrator stays as it was saved.
    if (!c.db.writeTransaction())
        return show(c, Outcome::failed(c.db.lastError()));
    UserEditing::Fields f;
    Outcome o = users.loadForUpdate(id.toLongLong(), &f);
    if (!o.ok())
        return finish(c, o);
    // Resetting these optional fields leaves them out of the save, and isManager is set again
    // below only when --manager is given.
    f.hxfwqx.reset();
    f.jsbm.reset();
    f.tickedRights.reset();
    f.folders.reset();
    f.isManager.reset();
    if (opts.has(QStringLiteral("name")))
        f.xm = opts.value(QStringLiteral("name"));
    if (opts.has(QStringLiteral("position")))
        f.zw = opts.value(QStringLiteral("position"));
    if (opts.has(QStringLiteral("manager")))
        f.isManager = manager == QLatin1String("1");
    int status = 0;
    if (opts.has(QStringLiteral("dept"))) {
        f.deptId = department(c, opts.value(QStringLiteral("dept")), &status);
        if (status) {
            // The explicit rollback undoes any departments that department had created before it
            // failed.
            c.db.rollback();
            return status;
        }
    }
    // Without --password, pwd is the empty string.
    f.pwd = password;
    return finish(c, users.save(id.toLongLong(), f));
}

int userList(Context& c)
{
    QSqlQuery q = c.db.exec(QStringLiteral("SELECT u.ID, u.ZH, u.XM, d.MC, u.IsManager, u.IsUse FROM T_User u "
                                           "LEFT JOIN T_Dept d ON d.ID=u.Dept_ID ORDER BY u.ID"));
    // A failed query is reported with status 2, the same as a usage error.
    if (!q.isActive())
        return usageError(c, c.db.lastError());
    c.out << "id\taccount\tname\tdepartment\tmanager\tleft\n";
    while (q.next()) {
        // The manager and IsUse columns are printed as 0 or 1; the IsUse value appears under the
        // "left" heading.
        c.out << q.value(0).toLongLong() << '\t' << q.value(1).toString() << '\t' << q.value(2).toString() << '\t'
              << q.value(3).toString() << '\t' << (q.value(4).toLongLong() != 0 ? 1 : 0) << '\t'
              << (q.value(5).toLongLong() != 0 ? 1 : 0) << '\n';
    }
    return 0;
}

void printDepts(Context& c, const FolderTable& t, qint64 parent, int depth)
{
    // The tree is printed depth first and indented two spaces per level, so a department at depth
    // 2 gets four spaces; each line ends with the department's id in parentheses.
    for (qint64 id : t.children(parent, true)) {
        c.out << QString(depth * 2, QLatin1Char(' ')) << t.row(id)->mc << " (" << id << ")\n";
        printDepts(c, t, id, depth + 1);
    }
}

} // namespace

namespace Ctl {

int user(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    const QString sub = args.value(0);
    // With no subcommand the prefix is just "user ", and the help is printed further down.
    Context c{QStringLiteral("user ") + sub, out, err, {}, {}};
    CtlOptions opts;
    const QStringList values{QStringLiteral("db"),   QStringLiteral("account"),  QStringLiteral("name"),
                             QStringLiteral("dept"), QStringLiteral("position"), QStringLiteral("manager"),
                             QStringLiteral("as")};
    if (!opts.parse(args.mid(1), values,
                    {QStringLiteral("generate-password"), QStringLiteral("password"), QStringLiteral("unlock")})) {
        err << Ctl::help(QStringLiteral("user"));
        return usageError(c, opts.error());
    }
    if (sub == QLatin1String("add"))
        return userAdd(c, opts, in);
    if (sub == QLatin1String("set"))
        return userSet(c, opts, in);
    if (sub == QLatin1String("lock")) {
        const QString account = opts.value(QStringLiteral("account"));
        if (account.isEmpty())
            return usageError(c, Pelmoractl::tr("必须给出 --account"));
        if (int status = open(c, opts))
            return status;
        // user lock marks the account as left; with --unlock it clears that mark instead.
        return show(c, userEditing(c).setLeft(account, !opts.flag(QStringLiteral("unlock"))));
    }
    if (sub == QLatin1String("list")) {
        if (int status = open(c, opts))
            return status;
        return userList(c);
    }
    err << Ctl::help(QStringLiteral("user"));
    return 2;
}

int dept(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    Q_UNUSED(in);
    const QString sub = args.value(0);
    Context c{QStringLiteral("dept ") + sub, out, err, {}, {}};
    CtlOptions opts;
    if (!opts.parse(args.mid(1), {QStringLiteral("db"), QStringLiteral("path"), QStringLiteral("as")}, {})) {
        err << Ctl::help(QStringLiteral("dept"));
        return usageError(c, opts.error());
    }
    if (sub == QLatin1String("add")) {
        if (opts.value(QStringLiteral("path")).trimmed().isEmpty())
            return usageError(c, Pelmoractl::tr("必须给出 --path"));
        if (int status = open(c, opts))
            return status;
        qint64 id = 0;
        int created = 0;
        // ensurePath reports both the id of the last department in the path and how many
        // departments it created; when all of them exist already, the count is 0.
        const Outcome o = deptEditing(c).ensurePath(opts.value(QStringLiteral("path")), &id, &created);
        if (!o.ok())
            return show(c, o);
        out << Pelmoractl::tr("%1（%2）：新建 %n 个部门", nullptr, created)
                   .arg(opts.value(QStringLiteral("path")), QString::number(id))
            << "\n";
        return 0;
    }
    if (sub == QLatin1String("list")) {
        if (int status = open(c, opts))
            return status;
        FolderTable t;
        QString error;
        // loadAll fills the whole table, and printing starts from parent 0.
        if (!t.loadAll(c.db, 3, &error))
            return usageError(c, error);
        printDepts(c, t, 0, 0);
        return 0;
    }
    err << Ctl::help(QStringLiteral("dept"));
    return 2;
}

int importUsers(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    Q_UNUSED(in);
    Context c{QStringLiteral("import-users"), out, err, {}, {}};
    QStringList rest;
    QString file;
    for (int i = 0; i < args.size(); ++i) {
        // Every "--" word takes the next word as its value, so import-users accepts no bare flags.
        if (args.at(i).startsWith(QLatin1String("--"))) {
            rest << args.at(i);
            if (i + 1 < args.size())
                rest << args.at(++i);
        } else if (file.isEmpty()) {
            file = args.at(i);
        } else {
            err << Ctl::help(QStringLiteral("import-users"));
            return usageError(c, Pelmoractl::tr("只能给出一个文件"));
        }
    }
    CtlOptions opts;
    if (!opts.parse(rest, {QStringLiteral("db"), QStringLiteral("as")}, {})) {
        err << Ctl::help(QStringLiteral("import-users"));
        return usageError(c, opts.error());
    }
    if (file.isEmpty()) {
        err << Ctl::help(QStringLiteral("import-users"));
        return usageError(c, Pelmoractl::tr("必须给出 FILE.csv"));
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return usageError(c, Pelmoractl::tr("无法读取 %1：%2").arg(file, f.errorString()));
    // The file is read in full before the database is opened, so an unreadable file never touches
    // the database.
    const QByteArray csv = f.readAll();
    if (int status = open(c, opts))
        return status;
    UserImport::Report report;
    QString error;
    // A failed run saves no row, and only refusals of single lines let the rest of the import go
    // ahead.
    if (!UserImport::run(c.db, c.actor, csv, &report, &error))
        return usageError(c, Pelmoractl::tr("%1；什么也没有保存").arg(error));
    out << Pelmoractl::tr("新增 %1，修改 %2，拒绝 %3，新建部门 %4")
               .arg(QString::number(report.added.size()), QString::number(report.changed.size()),
                    QString::number(report.refused.size()), QString::number(report.departmentsCreated))
        << "\n";
    for (const QString& a : report.added)
        out << "added\t" << a << "\n";
    for (const QString& a : report.changed)
        out << "changed\t" << a << "\n";
    // Each refusal gives the line number in the CSV, the account and the reason.
    for (const UserImport::Refusal& r : report.refused)
        out << "refused\tline " << r.line << "\t" << r.account << "\t" << r.reason << "\n";
    if (!report.generatedPasswords.isEmpty()) {
        out << Pelmoractl::tr("生成的密码（只显示这一次）：") << "\n";
        for (const auto& [account, password] : report.generatedPasswords)
            out << "password\t" << account << "\t" << password << "\n";
    }
    if (report.emailsIgnored)
        out << Pelmoractl::tr("注意：email 列没有保存（帐号没有电子邮件字段）") << "\n";
    // Any refused line makes the exit status 1, even when the other lines were saved.
    return report.refused.isEmpty() ? 0 : 1;
}

} // namespace Ctl
