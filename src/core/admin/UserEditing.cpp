/*
 * Edits T_User accounts: it loads a form's fields, saves new or changed accounts, deletes accounts
 * and marks them as left, and builds the function-right and public-folder trees the form shows.
 * save validates and reduces the input before it opens an AdminTransaction. It then locks or
 * checks the row, may create a personal root folder, builds its column list from the fields that
 * are given, and writes the log line and the row. Last, it keeps the database role in step when
 * accounts are per-user roles. saveEdited reloads the stored row under lock and lays only the
 * fields the user changed over it before calling save.
 */
#include "admin/UserEditing.h"

#include "admin/AdminTransaction.h"
#include "admin/DeptEditing.h"
#include "app/PasswordHash.h"
#include "app/PasswordRule.h"
#include "data/AccountRoles.h"
#include "data/Db.h"
#include "data/FolderTable.h"
#include "data/OperationLog.h"
#include "data/ParentTree.h"
#include "data/Rights.h"
#include "data/RightsStrings.h"
#include "data/TextRoutines.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <functional>

namespace {

// Checked after trimming, and for the account after its reduction to letters and digits.
constexpr int kMaxFieldLength = 20;

// Translated at each use: a text translated before the catalogue is loaded would stay Chinese.
Outcome gone()
{
    return Outcome::missing(QCoreApplication::translate("UserEditing", "此帐号已不存在！"));
}

Outcome duplicate()
{
    return Outcome::refused(QCoreApplication::translate("UserEditing", "此帐号已存在，违反帐号唯一原则！"));
}

QVariant text(const QString& value)
{
    // A null string becomes an empty one, so the column gets '' and not NULL.
    return QVariant(value.isNull() ? QString(QLatin1String("")) : value);
}

bool isAdmin(const QString& account)
{
    // Case-insensitive, so "admin" and "ADMIN" are treated as Admin as well.
    return account.compare(QLatin1String("Admin"), Qt::CaseInsensitive) == 0;
}

// Six "0"/"1" characters; anything else counts as "0".
QString sixRights(const QString& rights)
{
    // Example: "11x" gives "110000"; "1111111" gives "111111" because characters past the sixth
    // are ignored.
    QString out;
    for (int i = 0; i < 6; ++i)
        out += i < rights.size() && rights.at(i) == QLatin1Char('1') ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

} // namespace

QString UserEditing::rightsText(const QStringList& tickedIds)
{
    // Example: {"3","7"} gives ",3,7,", and no ticks give ",". Leading and trailing commas let a
    // lookup search for ",id,".
    QString out = QStringLiteral(",");
    for (const QString& id : tickedIds)
        out += id + QLatin1Char(',');
    return out;
}

QList<UserEditing::FolderRow> UserEditing::folderRows(const QString& zxfwqx)
{
    QList<FolderRow> rows;
    // The rights text of each parsed entry is reduced to six "0"/"1" characters.
    for (const RightsStrings::FolderRightEntry& e : RightsStrings::ParseFolderRights(zxfwqx))
        rows.append({e.folderId, e.isRoot(), sixRights(e.rights)});
    return rows;
}

bool UserEditing::loadRightsTree(Db& db, const QString& userqx, TreeNode* root, QString* error)
{
    ParentTree tree;
    if (!tree.read(db, QStringLiteral("SELECT ID,UpID,Mc FROM T_Purview ORDER BY ID"), error))
        return false;
    *root = TreeNode();
    root->key = QStringLiteral("Root");
    root->text = QCoreApplication::translate("UserEditing", "功能权限结构");
    // The root is ticked only when the rights text holds the literal entry ",Root,".
    root->checked = userqx.contains(QLatin1String(",Root,"));
    root->expanded = true;
    // Each node's tick comes from the stored rights text. The row's third argument is unused.
    tree.build(root, [&userqx](TreeNode& n, const ParentTree::Row& r, int) {
        n.text = r.mc;
        n.checked = RightsStrings::HasRightId(userqx, int(r.id));
        n.expanded = true;
    });
    return true;
}

bool UserEditing::loadPublicFolderChoices(Db& db, TreeNode* root, QString* error)
{
    FolderTable table;
    if (!table.loadAll(db, 2, error))
        return false;
    *root = TreeNode();
    root->key = QStringLiteral("Root");
    root->text = QCoreApplication::translate("UserEditing", "公共文件夹");
    root->image = root->selectedImage = 5;
    root->expanded = true;
    // Each folder id is placed once, so a cycle or a repeated child cannot make the recursion run
    // forever.
    QSet<qint64> placed; // a loop in UpID is not followed
    std::function<void(TreeNode*, qint64)> add = [&](TreeNode* parent, qint64 up) {
        for (qint64 id : table.children(up)) {
            if (placed.contains(id))
                continue;
            placed.insert(id);
            TreeNode n;
            n.key = QString::number(id) + QStringLiteral("Child");
            n.text = table.row(id)->mc;
            n.image = 9;
            n.selectedImage = 10;
            n.expanded = true;
            // The child's own subtree is filled before the node is appended to its parent.
            add(&n, id);
            parent->children.append(n);
        }
    };
    // Folders with UpID 0 are the top level under the root.
    add(root, 0);
    return true;
}

Outcome UserEditing::loadForUpdate(qint64 id, Fields* fields)
{
    // Locks the row first and then reads it through load. The lock lasts only when a transaction
    // is open.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT ID FROM T_User WHERE ID=?") + m_db.forUpdate(), {id});
    if (!q.isActive())
        return Outcome::failed(m_db.lastError());
    if (!q.next())
        return gone();
    q.finish();
    return load(id, fields);
}

Outcome UserEditing::load(qint64 id, Fields* fields)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT XM,ZH,Dept_ID,JsBM,Zw,xb,px,IsUse,IsManager,UserQX,HxFwQX,ZxFwQX "
                                           "FROM T_User WHERE ID=?"),
                            {id});
    if (!q.isActive())
        return Outcome::failed(m_db.lastError());
    if (!q.next())
        return gone();
    *fields = Fields();
    fields->xm = q.value(0).toString();
    fields->zh = q.value(1).toString();
    // The stored password is never put into the form; the box starts empty.
    fields->pwd.clear();
    fields->deptId = q.value(2).toLongLong();
    // A null JsBM reads as "0".
    fields->jsbm = q.value(3).isNull() ? QStringLiteral("0") : q.value(3).toString();
    fields->zw = q.value(4).toString();
    fields->xb = q.value(5).toString();
    fields->px = QString::number(q.value(6).toLongLong());
    fields->isUse = q.value(7).toLongLong() != 0;
    fields->isManager = q.value(8).toLongLong() != 0;
    QStringList ticked;
    // Empty parts are dropped: ",3,7," gives ["3","7"].
    for (const QString& part : q.value(9).toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
        ticked << part;
    fields->tickedRights = ticked;
    // The stored text is trimmed and parsed. Text that is not a number gives 0.
    fields->hxfwqx = q.value(10).toString().trimmed().toLongLong();
    fields->folders = folderRows(q.value(11).toString());
    return Outcome::done();
}

Outcome UserEditing::checkRight()
{
    // Right checks are skipped entirely when m_checkRight is false.
    return m_checkRight ? Rights::RequireFunctionRight(m_db, m_user.usercode, kUsersRight) : Outcome::done();
}

Outcome UserEditing::save(qint64 saveId, const Fields& fields, qint64* newId)
{
    const Outcome allowed = checkRight();
    if (!allowed.ok())
        return allowed;
    const QString name = fields.xm.trimmed();
    const QString typedAccount = fields.zh.trimmed();
    // Account and password keep only letters and digits: "ab-12 " becomes "ab12". The length check
    // and the duplicate check use the reduced account.
    QString account = KeepLettersDigits(typedAccount);
    const QString typedPassword = fields.pwd.trimmed();
    const QString password = KeepLettersDigits(typedPassword);
    // Editing with an empty password box keeps the stored password; a typed one must leave something behind.
    const bool keepPassword = saveId != 0 && typedPassword.isEmpty();
    // On an edit the account may be blank, because the account is read back from the stored row
    // further down.
    if (name.isEmpty() || (saveId == 0 && account.isEmpty()) || (!keepPassword && password.isEmpty()))
        return Outcome::refused(QCoreApplication::translate("UserEditing", "姓名、帐号和密码均不能为空，请重新输入。"));
    int px = 0;
    if (!DeptEditing::parseSort(fields.px, &px))
        return Outcome::refused(QCoreApplication::translate("UserEditing", "排序号错误，必须为数值。"));
    if (name.size() > kMaxFieldLength || account.size() > kMaxFieldLength ||
        fields.zw.trimmed().size() > kMaxFieldLength)
        return Outcome::refused(QCoreApplication::translate("UserEditing", "姓名、帐号和职务均不能超过20个字符。"));
    // The typed password is reduced as the sign-in reduces it; what remains must pass the sign-in's rule.
    if (!keepPassword && !PasswordIsAcceptable(password))
        return Outcome::refused(PasswordRefusalText());
    QString jsbm;
    // A value other than empty or "0" must have the form ",ids,": the first and last characters
    // are cut off, so ",3,5," is parsed as "3,5".
    if (fields.jsbm) {
        jsbm = fields.jsbm->trimmed();
        IdList ids;
        if (!jsbm.isEmpty() && jsbm != QLatin1String("0") && !IdList::parse(jsbm.mid(1).chopped(1), &ids))
            return Outcome::refused(QCoreApplication::translate("UserEditing", "兼属部门错误。"));
    }
    QString passwordHash;
    if (!keepPassword) {
        // A hash the caller supplies is used as given; otherwise the reduced password is hashed.
        passwordHash = fields.pwdHash.isEmpty() ? PasswordHash::hash(password) : fields.pwdHash;
        if (passwordHash.isEmpty())
            return Outcome::failed(QStringLiteral("cannot hash the password"));
    }

    AdminTransaction tx(m_db);
    if (!tx.begin())
        return Outcome::failed(m_db.lastError());
    auto finish = [&tx](const Outcome& o) { return tx.finish(o); };
    bool perUser = false;
    QString roleError;
    // Whether accounts are per-user roles is read inside the transaction, before any write.
    if (!AccountRoles::perUser(m_db, &perUser, &roleError))
        return finish(Outcome::failed(roleError));

    bool wasLeft = false;
    if (saveId != 0) {
        // An edit locks the row and takes the stored ZH as the account, so a typed account never
        // renames it. wasLeft records the stored IsUse for the role step.
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT ZH, IsUse FROM T_User WHERE ID=?") + m_db.forUpdate(), {saveId});
        if (!q.isActive())
            return finish(Outcome::failed(QString()));
        // Another administrator may have deleted the account while this one edited it.
        if (!q.next())
            return finish(gone());
        account = q.value(0).toString();
        wasLeft = q.value(1).toLongLong() != 0;
    } else {
        bool ok = false;
        // This is an early check only; an insert that races past it is caught as a duplicate key
        // after the INSERT.
        const qint64 n =
            m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM T_User WHERE ZH=?"), {account}, &ok).toLongLong();
        if (!ok)
            return finish(Outcome::failed(QString()));
        if (n > 0)
            return finish(duplicate());
    }

    bool ok = false;
    // ok tells an empty result (the department is missing, so refuse) apart from a failed query
    // (fail).
    if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM T_Dept WHERE ID=?"), {fields.deptId}, &ok).toLongLong() == 0)
        return finish(ok ? Outcome::refused(QCoreApplication::translate("UserEditing", "任职部门不存在。"))
                         : Outcome::failed(QString()));

    // Personal root folder: "自动新建" makes a new one on every save that chooses it.
    std::optional<QString> hxfwqx;
    // An insert without a folder counts as 0 and an edit without one as -1. So an explicit 0, or
    // no value on an insert, creates a new folder named after the typed, unreduced account.
    if (fields.hxfwqx.value_or(saveId == 0 ? 0 : -1) == 0) {
        const qint64 folder = m_db.insertReturningId(
            QStringLiteral("INSERT INTO T_Hx_Class(MC,MS,Sort,addtime,UpID) VALUES(?,'',0,?,0)"),
            QVariantList{QVariant(typedAccount + QStringLiteral("的文档")), QVariant(QDateTime::currentDateTime())});
        if (folder < 0)
            return finish(Outcome::failed(QString()));
        hxfwqx = QString::number(folder);
    } else if (fields.hxfwqx) {
        // Any other given id is written as its number text.
        hxfwqx = QString::number(*fields.hxfwqx);
    }

    // A row whose folder lies below another listed folder is no root, whatever its box says.
    std::optional<QString> zxfwqx;
    if (fields.folders) {
        FolderTable tree;
        QString error;
        // The folder table is loaded only when there are rows to check. An empty list still writes
        // "", which clears the stored folders.
        if (!fields.folders->isEmpty() && !tree.loadAll(m_db, 2, &error))
            return finish(Outcome::failed(error));
        QList<qint64> listed;
        for (const FolderRow& r : *fields.folders)
            listed << r.folderId;
        QStringList entries;
        for (const FolderRow& r : *fields.folders) {
            bool root = r.root;
            const QList<qint64> chain = tree.chain(r.folderId);
            // Every chain element except the last is looked up among the listed ids, and any hit
            // clears the root mark.
            for (int i = 0; i + 1 < chain.size() && root; ++i) {
                if (listed.contains(chain.at(i)))
                    root = false;
            }
            entries << RightsStrings::EntryText(r.folderId, root ? QStringLiteral("1") : QStringLiteral("0"),
                                                sixRights(r.rights));
        }
        zxfwqx = entries.join(QLatin1Char(';'));
    }

    const std::optional<QString> userqx =
        fields.tickedRights ? std::optional<QString>(rightsText(*fields.tickedRights)) : std::nullopt;
    // setLeft writes IsUse 1 to mark an account as left; Admin is always written as 0.
    const int isUse = isAdmin(account) ? 0 : (fields.isUse ? 1 : 0);
    const QDateTime now = QDateTime::currentDateTime();

    // The columns every save writes, then those it writes only when given.
    QStringList columns{QStringLiteral("XM"), QStringLiteral("Dept_ID"), QStringLiteral("Zw"),     QStringLiteral("xb"),
                        QStringLiteral("px"), QStringLiteral("IsUse"),   QStringLiteral("AddTime")};
    // AddTime is set to the current time on every save, edits included.
    QVariantList values{name, fields.deptId, text(fields.zw.trimmed()), text(fields.xb), px, isUse, now};
    // On an edit a column is written only when its value is given; on an insert it is always
    // written, with the fallback when no value is given. Example: a new account with no tick list
    // gets UserQX ",".
    auto optional = [&](const char* column, const std::optional<QString>& value, const QString& fallback) {
        if (value || saveId == 0) {
            columns << QLatin1String(column);
            values << text(value.value_or(fallback));
        }
    };
    optional("JsBM", fields.jsbm ? std::optional<QString>(jsbm) : std::nullopt, QString());
    optional("UserQX", userqx, QStringLiteral(","));
    optional("HxFwQX", hxfwqx, QString());
    optional("ZxFwQX", zxfwqx, QString());
    if (fields.isManager || saveId == 0) {
        columns << QStringLiteral("IsManager");
        // A new account without the flag gets IsManager 0.
        values << (fields.isManager.value_or(false) ? 1 : 0);
    }
    // In per-user mode the password goes to the role and to Pwd through the database's function alone.
    if (!keepPassword && !perUser) {
        // The hash goes to Pwd only when the role layer does not handle the password itself.
        columns << QStringLiteral("Pwd");
        values << passwordHash;
    }
    // The role is created on insert and its password is set when the password changes. It is
    // locked only when the wanted state differs from what the role already has: a new role starts
    // unlocked, and an edited one matches wasLeft. Example: an edit with wasLeft true and isUse 0
    // unlocks the role.
    auto roleFollows = [&](bool added) {
        if (!perUser)
            return true;
        if (added && !AccountRoles::created(m_db, account, password, &roleError))
            return false;
        if (!keepPassword && !AccountRoles::passwordSet(m_db, account, password, passwordHash, &roleError))
            return false;
        // A new role can sign in: lock it when the account starts out left.
        const bool roleLocked = added ? false : wasLeft;
        return (isUse != 0) == roleLocked || AccountRoles::locked(m_db, account, isUse != 0, &roleError);
    };

    if (saveId != 0) {
        // The log line comes before the row write; when either fails, finish undoes both.
        if (!OperationLog::AddLog(m_db, m_user.usercode,
                                  QStringLiteral("[%1]修改用户[%2]的信息。").arg(m_user.usercode, account)))
            return finish(Outcome::failed(QString()));
        // The id goes last, to match the trailing WHERE ID=?.
        values << saveId;
        // Joining with "=?," gives "XM=?,...,AddTime", and the tail adds the last "=?" and the
        // WHERE.
        if (!m_db.run(QStringLiteral("UPDATE T_User SET ") + columns.join(QStringLiteral("=?,")) +
                          QStringLiteral("=? WHERE ID=?"),
                      values))
            return finish(Outcome::failed(QString()));
        if (!roleFollows(false))
            return finish(Outcome::failed(roleError));
        return finish(Outcome::done(QCoreApplication::translate("UserEditing", "执行成功。"), Outcome::Icon::Plain));
    }
    if (!OperationLog::AddLog(m_db, m_user.usercode,
                              QStringLiteral("[%1]新增用户[%2]。").arg(m_user.usercode, account)))
        return finish(Outcome::failed(QString()));
    columns << QStringLiteral("ZH");
    values << account;
    // With three columns the placeholders are "?,?,?": the text is repeated, then its trailing
    // comma is cut off.
    const qint64 id = m_db.insertReturningId(
        QStringLiteral("INSERT INTO T_User(") + columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES(") +
            QStringLiteral("?,").repeated(columns.size()).chopped(1) + QStringLiteral(")"),
        values);
    if (id < 0) {
        // Another client added the same account since the check above.
        if (m_db.lastErrorWasDuplicateKey())
            return finish(duplicate());
        return finish(Outcome::failed(QString()));
    }
    // The role follows the row, so a role failure rolls back the new row as well.
    if (!roleFollows(true))
        return finish(Outcome::failed(roleError));
    // newId is set only for an insert that succeeded.
    if (newId)
        *newId = id;
    return finish(Outcome::done(QCoreApplication::translate("UserEditing", "执行成功。"), Outcome::Icon::Plain));
}

namespace {

bool sameRow(const UserEditing::FolderRow& a, const UserEditing::FolderRow& b)
{
    // Rights are compared after reduction to six characters, so "11" and "110000" count as equal.
    return a.root == b.root && sixRights(a.rights) == sixRights(b.rights);
}

const UserEditing::FolderRow* rowFor(const QList<UserEditing::FolderRow>& rows, qint64 folderId)
{
    for (const UserEditing::FolderRow& r : rows) {
        if (r.folderId == folderId)
            return &r;
    }
    return nullptr;
}

// The stored rows with the form's changes (shown -> edited) laid over them, folder by folder; nullopt when the
// form changed none.
std::optional<QList<UserEditing::FolderRow>> mergedFolders(const QList<UserEditing::FolderRow>& stored,
                                                           const QList<UserEditing::FolderRow>& shown,
                                                           const QList<UserEditing::FolderRow>& edited)
{
    // Example: when folder 5 was shown but is missing from the edited rows, it is removed from the
    // stored rows. An edited row equal to its shown row is skipped, so a change another client
    // stored for that folder stays.
    QList<UserEditing::FolderRow> out = stored;
    bool changed = false;
    for (const UserEditing::FolderRow& was : shown) {
        if (rowFor(edited, was.folderId))
            continue;
        changed = true;
        out.removeIf([&was](const UserEditing::FolderRow& r) { return r.folderId == was.folderId; });
    }
    for (const UserEditing::FolderRow& now : edited) {
        const UserEditing::FolderRow* was = rowFor(shown, now.folderId);
        if (was && sameRow(*was, now))
            continue;
        changed = true;
        bool replaced = false;
        for (UserEditing::FolderRow& r : out) {
            if (r.folderId == now.folderId) {
                // A folder the form changed takes the form's row whole.
                r = now;
                replaced = true;
            }
        }
        if (!replaced)
            out << now;
    }
    // nullopt makes save leave ZxFwQX untouched.
    return changed ? std::optional<QList<UserEditing::FolderRow>>(out) : std::nullopt;
}

template <typename T>
void takeChanged(std::optional<T>* field, const std::optional<T>& shown, const std::optional<T>& edited)
{
    // The field is set only when edited holds a value that differs from shown. Otherwise it is
    // reset, and save then does not write that column.
    if (edited && edited != shown)
        *field = edited;
    else
        field->reset();
}

// A field the form shows always: the stored value stays unless the user changed it.
template <typename T> void takeChanged(T* field, const T& shown, const T& edited)
{
    // When unchanged, the freshly loaded stored value is written back as it is.
    if (edited != shown)
        *field = edited;
}

} // namespace

Outcome UserEditing::saveEdited(qint64 id, const Fields& shown, const Fields& edited)
{
    AdminTransaction tx(m_db);
    if (!tx.begin())
        return Outcome::failed(m_db.lastError());
    Fields f;
    // The reload holds the row lock, so the fields that were not changed take their current stored
    // values and not the form's old copy.
    const Outcome loaded = loadForUpdate(id, &f);
    if (!loaded.ok())
        return tx.finish(loaded);
    const QList<FolderRow> storedFolders = f.folders.value_or(QList<FolderRow>());
    takeChanged(&f.xm, shown.xm, edited.xm);
    takeChanged(&f.deptId, shown.deptId, edited.deptId);
    takeChanged(&f.zw, shown.zw, edited.zw);
    takeChanged(&f.xb, shown.xb, edited.xb);
    takeChanged(&f.px, shown.px, edited.px);
    takeChanged(&f.isUse, shown.isUse, edited.isUse);
    takeChanged(&f.jsbm, shown.jsbm, edited.jsbm);
    takeChanged(&f.tickedRights, shown.tickedRights, edited.tickedRights);
    takeChanged(&f.isManager, shown.isManager, edited.isManager);
    // An explicit 0 is always passed on, even when 0 was shown, because save treats 0 as a request
    // for a new personal folder.
    if (edited.hxfwqx && *edited.hxfwqx == 0)
        f.hxfwqx = 0;
    else
        takeChanged(&f.hxfwqx, shown.hxfwqx, edited.hxfwqx);
    f.folders = mergedFolders(storedFolders, shown.folders.value_or(QList<FolderRow>()),
                              edited.folders.value_or(QList<FolderRow>()));
    // The password is taken as typed, so a blank box keeps the stored one. save then checks the
    // right itself.
    f.pwd = edited.pwd;
    f.pwdHash = edited.pwdHash;
    return tx.finish(save(id, f));
}

Outcome UserEditing::remove(qint64 id)
{
    // An id of 0 or below returns silently, before any right check or query.
    if (id <= 0)
        return Outcome::silent();
    const Outcome allowed = checkRight();
    if (!allowed.ok())
        return allowed;
    AdminTransaction tx(m_db);
    if (!tx.begin())
        return Outcome::failed(m_db.lastError());
    auto finish = [&tx](const Outcome& o) { return tx.finish(o); };
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT ZH FROM T_User WHERE ID=?") + m_db.forUpdate(), {id});
    if (!q.isActive())
        return finish(Outcome::failed(QString()));
    if (!q.next())
        return finish(gone());
    const QString account = q.value(0).toString();
    q.finish();
    // Admin is refused case-insensitively here, and the DELETE also excludes 'Admin'.
    if (isAdmin(account))
        return finish(Outcome::refused(QCoreApplication::translate("UserEditing", "Admin帐号不允许删除。")));
    if (!m_db.run(QStringLiteral("DELETE FROM T_User WHERE ID=? AND ZH<>'Admin'"), {id}) ||
        !OperationLog::AddLog(m_db, m_user.usercode,
                              QStringLiteral("[%1]删除用户[%2]。").arg(m_user.usercode, account)))
        return finish(Outcome::failed(QString()));
    QString roleError;
    // The role is dropped after the row and its log line, so a role failure undoes both.
    if (!AccountRoles::dropped(m_db, account, &roleError))
        return finish(Outcome::failed(roleError));
    return finish(Outcome::done(QCoreApplication::translate("UserEditing", "执行成功。"), Outcome::Icon::Question));
}

Outcome UserEditing::setLeft(const QString& account, bool locked)
{
    // Only locking Admin is refused, and before the right check; restoring Admin passes.
    if (locked && isAdmin(account))
        return Outcome::refused(QCoreApplication::translate("UserEditing", "Admin帐号不能设为离职。"));
    const Outcome allowed = checkRight();
    if (!allowed.ok())
        return allowed;
    AdminTransaction tx(m_db);
    if (!tx.begin())
        return Outcome::failed(m_db.lastError());
    auto finish = [&tx](const Outcome& o) { return tx.finish(o); };
    // The row is found by ZH and locked; from here on the stored spelling of the account is used.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT ZH FROM T_User WHERE ZH=?") + m_db.forUpdate(), {account});
    if (!q.isActive())
        return finish(Outcome::failed(QString()));
    if (!q.next())
        return finish(gone());
    const QString stored = q.value(0).toString();
    q.finish();
    const QString phrase = locked ? QStringLiteral("[%1]将用户[%2]设为离职。") : QStringLiteral("[%1]恢复用户[%2]。");
    if (!m_db.run(QStringLiteral("UPDATE T_User SET IsUse=? WHERE ZH=?"), {locked ? 1 : 0, stored}) ||
        !OperationLog::AddLog(m_db, m_user.usercode, phrase.arg(m_user.usercode, stored)))
        return finish(Outcome::failed(QString()));
    QString roleError;
    // The role lock follows IsUse in the same transaction, and a failure undoes both the update
    // and the log line.
    if (!AccountRoles::locked(m_db, stored, locked, &roleError))
        return finish(Outcome::failed(roleError));
    return finish(Outcome::done(QCoreApplication::translate("UserEditing", "执行成功。"), Outcome::Icon::Plain));
}
