#include "Ctl.h"
#include "CtlOptions.h"

#include "Db.h"
#include "DeptEditing.h"
#include "FolderTable.h"
#include "UserEditing.h"
#include "UserImport.h"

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
    QString name; // "user add" for messages
    QTextStream& out;
    QTextStream& err;
    Db db;
    CurrentUser actor;
};

// The operator works with the database's own credentials: the --as account names the log lines, its function
// rights do not bind him.
UserEditing userEditing(Context& c)
{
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

int usageError(Context& c, const QString& text)
{
    c.err << "pelmoractl " << c.name << ": " << text << "\n";
    return 2;
}

int show(Context& c, const Outcome& o)
{
    if (o.ok()) {
        c.out << (o.message.isEmpty() ? QStringLiteral("done") : o.message) << "\n";
        return 0;
    }
    c.err << "pelmoractl " << c.name << ": " << o.message << "\n";
    return 1;
}

// Ends the command's transaction (a department created for a refused save goes with it) and shows the outcome.
int finish(Context& c, const Outcome& o)
{
    if (c.db.inTransaction()) {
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
        return usageError(c, QStringLiteral("--db URL is required"));
    DbUrl url;
    QString error;
    if (!DbUrl::parse(opts.value(QStringLiteral("db")), &url, &error) || !c.db.open(url, &error))
        return usageError(c, error);
    c.actor.usercode = opts.has(QStringLiteral("as")) ? opts.value(QStringLiteral("as")) : QStringLiteral("Admin");
    QSqlQuery q = c.db.exec(QStringLiteral("SELECT ZH, XM FROM T_User WHERE ZH=?"), {c.actor.usercode});
    if (!q.next())
        return usageError(c, QStringLiteral("no account \"%1\" to act as").arg(c.actor.usercode));
    c.actor.usercode = q.value(0).toString();
    c.actor.xm = q.value(1).toString();
    return 0;
}

// One line from the terminal without echo, or the first line of standard input when it is not a terminal.
QString readPassword(QTextStream& in, QTextStream& err, const QString& prompt)
{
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
    const qint64 id = text.toLongLong(&isId);
    if (isId)
        return id;
    qint64 found = 0;
    const Outcome o = deptEditing(c).ensurePath(text, &found);
    if (!o.ok())
        *status = show(c, o);
    return found;
}

const char* kUserHelp =
    "usage: pelmoractl user add --db URL --account A --name N [--dept ID|PATH] [--position P] [--manager 0|1]\n"
    "                           [--generate-password] [--as ACCOUNT]\n"
    "       pelmoractl user set --db URL --account A [--name N] [--dept ID|PATH] [--position P] [--manager 0|1]\n"
    "                           [--password] [--as ACCOUNT]\n"
    "       pelmoractl user lock --db URL --account A [--unlock] [--as ACCOUNT]\n"
    "       pelmoractl user list --db URL\n"
    "  add reads the password from the terminal (no echo) or as the first line of standard input, unless\n"
    "  --generate-password prints a generated one once; set --password reads a new one the same way.\n"
    "  lock marks the account as left (it can no longer sign in); --unlock reverses it. Admin cannot be locked.\n"
    "  --dept takes a department id or a path such as 总公司/技术部 (missing departments are created).\n"
    "  Exit status: 0 done, 1 refused, 2 bad usage.\n";

const char* kDeptHelp = "usage: pelmoractl dept add --db URL --path 总公司/技术部 [--as ACCOUNT]\n"
                        "       pelmoractl dept list --db URL\n"
                        "  add creates every missing department of the path; list prints the tree with ids.\n"
                        "  Exit status: 0 done, 1 refused, 2 bad usage.\n";

const char* kImportHelp =
    "usage: pelmoractl import-users --db URL FILE.csv [--as ACCOUNT]\n"
    "  FILE.csv is UTF-8 with the header account,name,department,manager,email,password. department is a path\n"
    "  of names from the top (总公司/技术部), created when missing; manager is 0 or 1; an empty password gives a\n"
    "  new account a generated one, listed once in the report (an existing account keeps its password). The\n"
    "  file is stored in one transaction: a malformed file stores nothing. The report lists the rows added,\n"
    "  changed and refused with the reason. The email column is read but not stored.\n"
    "  Exit status: 0 every row stored, 1 some rows refused, 2 bad usage or malformed file.\n";

int userAdd(Context& c, const CtlOptions& opts, QTextStream& in)
{
    UserEditing::Fields f;
    f.zh = opts.value(QStringLiteral("account"));
    f.xm = opts.value(QStringLiteral("name"));
    f.zw = opts.value(QStringLiteral("position"));
    if (f.zh.isEmpty() || f.xm.isEmpty())
        return usageError(c, QStringLiteral("--account and --name are required"));
    const QString manager = opts.value(QStringLiteral("manager"));
    if (opts.has(QStringLiteral("manager")) && manager != QLatin1String("0") && manager != QLatin1String("1"))
        return usageError(c, QStringLiteral("--manager takes 0 or 1"));
    if (int status = open(c, opts))
        return status;
    int status = 0;
    if (!c.db.writeTransaction())
        return show(c, Outcome::failed(c.db.lastError()));
    if (opts.has(QStringLiteral("dept"))) {
        f.deptId = department(c, opts.value(QStringLiteral("dept")), &status);
        if (status)
            return status;
    }
    const bool generate = opts.flag(QStringLiteral("generate-password"));
    f.pwd = generate ? UserImport::generatePassword() : readPassword(in, c.err, QStringLiteral("Password: "));
    f.hxfwqx = 0;
    f.isManager = manager == QLatin1String("1");
    status = finish(c, userEditing(c).save(0, f));
    if (status == 0 && generate)
        c.out << "password of " << f.zh << ": " << f.pwd << "\n";
    return status;
}

int userSet(Context& c, const CtlOptions& opts, QTextStream& in)
{
    const QString account = opts.value(QStringLiteral("account"));
    if (account.isEmpty())
        return usageError(c, QStringLiteral("--account is required"));
    const QString manager = opts.value(QStringLiteral("manager"));
    if (opts.has(QStringLiteral("manager")) && manager != QLatin1String("0") && manager != QLatin1String("1"))
        return usageError(c, QStringLiteral("--manager takes 0 or 1"));
    if (int status = open(c, opts))
        return status;
    const QVariant id = c.db.scalar(QStringLiteral("SELECT ID FROM T_User WHERE ZH=?"), {account});
    if (id.isNull())
        return show(c, Outcome::refused(QStringLiteral("此帐号已不存在！")));
    UserEditing users = userEditing(c);
    UserEditing::Fields f;
    Outcome o = users.load(id.toLongLong(), &f);
    if (!o.ok())
        return show(c, o);
    f.hxfwqx.reset();
    if (opts.has(QStringLiteral("name")))
        f.xm = opts.value(QStringLiteral("name"));
    if (opts.has(QStringLiteral("position")))
        f.zw = opts.value(QStringLiteral("position"));
    if (opts.has(QStringLiteral("manager")))
        f.isManager = manager == QLatin1String("1");
    int status = 0;
    if (!c.db.writeTransaction())
        return show(c, Outcome::failed(c.db.lastError()));
    if (opts.has(QStringLiteral("dept"))) {
        f.deptId = department(c, opts.value(QStringLiteral("dept")), &status);
        if (status)
            return status;
    }
    if (opts.flag(QStringLiteral("password"))) {
        f.pwd = readPassword(in, c.err, QStringLiteral("New password: "));
        if (f.pwd.trimmed().isEmpty())
            return show(c, Outcome::refused(QStringLiteral("姓名、帐号和密码均不能为空，请重新输入。")));
    }
    return finish(c, users.save(id.toLongLong(), f));
}

int userList(Context& c)
{
    QSqlQuery q = c.db.exec(QStringLiteral("SELECT u.ID, u.ZH, u.XM, d.MC, u.IsManager, u.IsUse FROM T_User u "
                                           "LEFT JOIN T_Dept d ON d.ID=u.Dept_ID ORDER BY u.ID"));
    if (!q.isActive())
        return usageError(c, c.db.lastError());
    c.out << "id\taccount\tname\tdepartment\tmanager\tleft\n";
    while (q.next()) {
        c.out << q.value(0).toLongLong() << '\t' << q.value(1).toString() << '\t' << q.value(2).toString() << '\t'
              << q.value(3).toString() << '\t' << (q.value(4).toLongLong() != 0 ? 1 : 0) << '\t'
              << (q.value(5).toLongLong() != 0 ? 1 : 0) << '\n';
    }
    return 0;
}

void printDepts(Context& c, const FolderTable& t, qint64 parent, int depth)
{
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
    if (sub == QLatin1String("--help") || sub == QLatin1String("-h") || args.contains(QStringLiteral("--help"))) {
        out << kUserHelp;
        return 0;
    }
    Context c{QStringLiteral("user ") + sub, out, err, {}, {}};
    CtlOptions opts;
    const QStringList values{QStringLiteral("db"),   QStringLiteral("account"),  QStringLiteral("name"),
                             QStringLiteral("dept"), QStringLiteral("position"), QStringLiteral("manager"),
                             QStringLiteral("as")};
    if (!opts.parse(args.mid(1), values,
                    {QStringLiteral("generate-password"), QStringLiteral("password"), QStringLiteral("unlock")})) {
        err << kUserHelp;
        return usageError(c, opts.error());
    }
    if (sub == QLatin1String("add"))
        return userAdd(c, opts, in);
    if (sub == QLatin1String("set"))
        return userSet(c, opts, in);
    if (sub == QLatin1String("lock")) {
        const QString account = opts.value(QStringLiteral("account"));
        if (account.isEmpty())
            return usageError(c, QStringLiteral("--account is required"));
        if (int status = open(c, opts))
            return status;
        return show(c, userEditing(c).setLeft(account, !opts.flag(QStringLiteral("unlock"))));
    }
    if (sub == QLatin1String("list")) {
        if (int status = open(c, opts))
            return status;
        return userList(c);
    }
    err << kUserHelp;
    return 2;
}

int dept(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    Q_UNUSED(in);
    const QString sub = args.value(0);
    if (sub == QLatin1String("--help") || sub == QLatin1String("-h") || args.contains(QStringLiteral("--help"))) {
        out << kDeptHelp;
        return 0;
    }
    Context c{QStringLiteral("dept ") + sub, out, err, {}, {}};
    CtlOptions opts;
    if (!opts.parse(args.mid(1), {QStringLiteral("db"), QStringLiteral("path"), QStringLiteral("as")}, {})) {
        err << kDeptHelp;
        return usageError(c, opts.error());
    }
    if (sub == QLatin1String("add")) {
        if (opts.value(QStringLiteral("path")).trimmed().isEmpty())
            return usageError(c, QStringLiteral("--path is required"));
        if (int status = open(c, opts))
            return status;
        qint64 id = 0;
        int created = 0;
        const Outcome o = deptEditing(c).ensurePath(opts.value(QStringLiteral("path")), &id, &created);
        if (!o.ok())
            return show(c, o);
        out << opts.value(QStringLiteral("path")) << " (" << id << "): " << created << " departments created\n";
        return 0;
    }
    if (sub == QLatin1String("list")) {
        if (int status = open(c, opts))
            return status;
        FolderTable t;
        QString error;
        if (!t.loadAll(c.db, 3, &error))
            return usageError(c, error);
        printDepts(c, t, 0, 0);
        return 0;
    }
    err << kDeptHelp;
    return 2;
}

int importUsers(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    Q_UNUSED(in);
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        out << kImportHelp;
        return 0;
    }
    Context c{QStringLiteral("import-users"), out, err, {}, {}};
    QStringList rest;
    QString file;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i).startsWith(QLatin1String("--"))) {
            rest << args.at(i);
            if (i + 1 < args.size())
                rest << args.at(++i);
        } else if (file.isEmpty()) {
            file = args.at(i);
        } else {
            err << kImportHelp;
            return usageError(c, QStringLiteral("one file only"));
        }
    }
    CtlOptions opts;
    if (!opts.parse(rest, {QStringLiteral("db"), QStringLiteral("as")}, {})) {
        err << kImportHelp;
        return usageError(c, opts.error());
    }
    if (file.isEmpty()) {
        err << kImportHelp;
        return usageError(c, QStringLiteral("FILE.csv is required"));
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return usageError(c, QStringLiteral("cannot read %1: %2").arg(file, f.errorString()));
    const QByteArray csv = f.readAll();
    if (int status = open(c, opts))
        return status;
    UserImport::Report report;
    QString error;
    if (!UserImport::run(c.db, c.actor, csv, &report, &error))
        return usageError(c, error + QStringLiteral("; nothing was stored"));
    out << "added " << report.added.size() << ", changed " << report.changed.size() << ", refused "
        << report.refused.size() << ", departments created " << report.departmentsCreated << "\n";
    for (const QString& a : report.added)
        out << "added\t" << a << "\n";
    for (const QString& a : report.changed)
        out << "changed\t" << a << "\n";
    for (const UserImport::Refusal& r : report.refused)
        out << "refused\tline " << r.line << "\t" << r.account << "\t" << r.reason << "\n";
    if (!report.generatedPasswords.isEmpty()) {
        out << "generated passwords (shown only now):\n";
        for (const auto& [account, password] : report.generatedPasswords)
            out << "password\t" << account << "\t" << password << "\n";
    }
    if (report.emailsIgnored)
        out << "note: the email column was not stored (accounts have no e-mail field)\n";
    return report.refused.isEmpty() ? 0 : 1;
}

} // namespace Ctl
