/*
 * Reads a CSV file of accounts, checks each row and stores it through DeptEditing and UserEditing
 * inside one write transaction. parse() strips a UTF-8 byte-order mark, decodes the text, splits
 * it with splitRecords and checks the header and every field count before run() touches the
 * database. run() then reads the stored account codes, makes passwords for new accounts and hashes
 * every non-empty password on worker threads before it opens the transaction. Each row runs under
 * its own savepoint, so a refused row is undone and reported while the others stay; a database
 * failure rolls back the whole file and clears the report.
 */
#include "admin/UserImport.h"

#include "admin/DeptEditing.h"
#include "admin/UserEditing.h"
#include "data/Db.h"
#include "data/TextRoutines.h"

#include "app/PasswordHash.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QThread>
#include <thread>
#include <vector>

namespace {

// Compared with the first record after each of its fields is trimmed and lowered, so " Account,
// Name" still matches; the order and the count must match exactly.
const QStringList kHeader{QStringLiteral("account"), QStringLiteral("name"),  QStringLiteral("department"),
                          QStringLiteral("manager"), QStringLiteral("email"), QStringLiteral("password")};

// RFC 4180 records: fields separated by commas, double quotes around fields that hold commas, quotes or line
// breaks, a doubled quote inside them. Returns false with the line of a broken quote.
bool splitRecords(const QString& text, QList<QPair<int, QStringList>>* records, int* badLine)
{
    QStringList fields;
    QString field;
    // quoted means inside a quoted field; fieldStarted means the record has had a comma, a quote
    // or a character, which tells an empty line from a line holding only ""; afterQuote means a
    // closing quote was just read, so only a comma or a line end may follow.
    bool quoted = false, fieldStarted = false, afterQuote = false;
    // line counts every line feed, also those inside quotes; recordLine is where the current
    // record began and quoteLine is where the open quote was, for the error.
    int line = 1, recordLine = 1, quoteLine = 1;
    auto endRecord = [&]() {
        fields << field;
        // A line with nothing on it is skipped, but a line holding only "" gives one empty field
        // and a lone comma gives two, and both later fail the field count.
        const bool blank = fields.size() == 1 && fields.first().isEmpty() && !fieldStarted;
        if (!blank)
            records->append({recordLine, fields});
        fields.clear();
        field.clear();
        fieldStarted = afterQuote = false;
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes stands for one quote: a,"b""c" yields the fields a
                // and b"c.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                    afterQuote = true;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
            fieldStarted = true;
            afterQuote = false;
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            continue;
        } else if (c == QLatin1Char('\n')) {
            endRecord();
            // The next record starts on the following line, even when a quoted field made this
            // record span several lines.
            recordLine = ++line;
        } else if (c == QLatin1Char('"')) {
            // A quote may only open a field: in ab"c, or right after a closed quote, the file is
            // refused at this line.
            if (!field.isEmpty() || afterQuote) {
                *badLine = line;
                return false;
            }
            quoted = true;
            quoteLine = line;
            fieldStarted = true;
        } else {
            // Only a comma or a line end may follow a closing quote, so "ab"c is refused.
            if (afterQuote) {
                *badLine = line;
                return false;
            }
            field += c;
            fieldStarted = true;
        }
    }
    // An unclosed quote is reported at the line where it opened, not at the end of the file.
    if (quoted) {
        *badLine = quoteLine;
        return false;
    }
    // A last record without a closing line feed is still kept; a file ending in a line feed leaves
    // nothing to add here.
    if (!field.isEmpty() || !fields.isEmpty() || fieldStarted)
        endRecord();
    return true;
}

} // namespace

QString UserImport::generatePassword()
{
    // 56 characters: the letters without I, O, l and o, and the digits 2 to 9; each of the 12
    // characters is drawn from the system generator.
    static const QString chars = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789");
    QString out;
    for (int i = 0; i < 12; ++i)
        out += chars.at(int(QRandomGenerator::system()->bounded(quint32(chars.size()))));
    return out;
}

bool UserImport::parse(const QByteArray& csv, QList<Row>* rows, QString* error)
{
    rows->clear();
    QByteArray bytes = csv;
    // A UTF-8 byte-order mark would otherwise stick to the first header name and fail the header
    // check.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // The whole file is decoded in one call, so hasError() reports any invalid byte sequence
    // anywhere in it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        *error = QStringLiteral("the file is not UTF-8 text");
        return false;
    }
    QList<QPair<int, QStringList>> records;
    int badLine = 0;
    if (!splitRecords(text, &records, &badLine)) {
        *error = QStringLiteral("line %1: unbalanced double quote").arg(badLine);
        return false;
    }
    if (records.isEmpty()) {
        *error = QStringLiteral("the file is empty; the first line must be ") + kHeader.join(QLatin1Char(','));
        return false;
    }
    QStringList header;
    for (const QString& h : records.first().second)
        header << h.trimmed().toLower();
    if (header != kHeader) {
        *error = QStringLiteral("line 1: the header must be ") + kHeader.join(QLatin1Char(','));
        return false;
    }
    for (int i = 1; i < records.size(); ++i) {
        // line is where the record began, so a row with a multi-line quoted field reports its
        // first line; record 0 is the header.
        const auto& [line, f] = records.at(i);
        if (f.size() != kHeader.size()) {
            *error = QStringLiteral("line %1: %2 fields instead of %3").arg(line).arg(f.size()).arg(kHeader.size());
            return false;
        }
        rows->append({line, f.at(0).trimmed(), f.at(1).trimmed(), f.at(2).trimmed(), f.at(3).trimmed(),
                      f.at(4).trimmed(), f.at(5).trimmed()});
    }
    return true;
}

bool UserImport::run(Db& db, const CurrentUser& actor, const QByteArray& csv, Report* report, QString* error)
{
    *report = Report();
    QList<Row> rows;
    if (!parse(csv, &rows, error))
        return false;
    // Passwords are hashed first, on every core and outside the transaction: hashing is slow on purpose and
    // would otherwise hold the database's write lock for minutes on a large file.
    // Only new accounts get a generated password; existing ones keep theirs.
    QSet<QString> existing;
    {
        // The codes are lowered, so a row's code matches a stored account whatever the letter case
        // when it is decided who gets a generated password.
        QSqlQuery q = db.exec(QStringLiteral("SELECT ZH FROM T_User"));
        if (!q.isActive()) {
            *error = db.lastError();
            return false;
        }
        while (q.next())
            existing.insert(q.value(0).toString().toLower());
    }
    QStringList passwords;
    for (const Row& r : rows)
        passwords << KeepLettersDigits(r.password);
    QHash<int, QString> generatedFor;
    for (int i = 0; i < rows.size(); ++i) {
        // Only a row with an empty password whose account is not yet stored gets a generated
        // password; an existing account with an empty password keeps its stored one.
        if (rows.at(i).password.isEmpty() && !existing.contains(KeepLettersDigits(rows.at(i).account).toLower())) {
            generatedFor.insert(i, generatePassword());
            passwords[i] = generatedFor.value(i);
        }
    }
    std::vector<QString> hashes(size_t(passwords.size()));
    // Between one and eight threads; each takes every workers-th row, e.g. with three workers the
    // first takes rows 0, 3 and 6, so each slot of hashes is written by one thread only and
    // passwords is only read while they run.
    const int workers = qMax(1, qMin(QThread::idealThreadCount(), 8));
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&, w]() {
            for (int i = w; i < passwords.size(); i += workers) {
                if (!passwords.at(i).isEmpty())
                    hashes[size_t(i)] = PasswordHash::hash(passwords.at(i));
            }
        });
    }
    for (std::thread& t : threads)
        t.join();

    if (!db.writeTransaction()) {
        *error = db.lastError();
        return false;
    }
    // Rolls back the whole file and empties the report, so the caller sees nothing stored.
    auto fail = [&](const QString& why) {
        *error = why;
        db.rollback();
        *report = Report();
        return false;
    };
    DeptEditing depts(db, actor);
    UserEditing users(db, actor);
    // An operator command: the actor names the log lines only.
    depts.skipRightCheck();
    users.skipRightCheck();
    QSet<QString> seen;
    for (int index = 0; index < rows.size(); ++index) {
        const Row& r = rows.at(index);
        auto refuse = [&](const QString& reason) { report->refused.append({r.line, r.account, reason}); };
        const QString account = KeepLettersDigits(r.account);
        const QString key = account.toLower();
        // An empty key is never a duplicate; the key is recorded before the other checks, so a
        // later copy of a refused row is still refused as a duplicate.
        if (seen.contains(key) && !key.isEmpty()) {
            refuse(QCoreApplication::translate("UserImport", "帐号在文件中重复。"));
            continue;
        }
        seen.insert(key);
        // Empty, "0" and "1" pass; empty means no manager for a new account and no change for an
        // existing one.
        if (r.manager != QLatin1String("0") && r.manager != QLatin1String("1") && !r.manager.isEmpty()) {
            refuse(QCoreApplication::translate("UserImport", "manager必须为0或1。"));
            continue;
        }
        if (r.department.isEmpty()) {
            refuse(QCoreApplication::translate("UserImport", "部门不能为空。"));
            continue;
        }
        if (!r.email.isEmpty())
            report->emailsIgnored = true;
        // Each row behind a savepoint of its own: a refused row leaves neither the departments of its path nor
        // their log lines.
        if (!db.run(QStringLiteral("SAVEPOINT import_row")))
            return fail(db.lastError());
        // Returns false when the savepoint cannot be undone or released; the callers then fail the
        // whole file.
        auto refuseRow = [&](const QString& reason) {
            if (!db.run(QStringLiteral("ROLLBACK TO SAVEPOINT import_row")) ||
                !db.run(QStringLiteral("RELEASE SAVEPOINT import_row")))
                return false;
            refuse(reason);
            return true;
        };
        qint64 deptId = 0;
        int created = 0;
        Outcome o = depts.ensurePath(r.department, &deptId, &created);
        // A Failed outcome aborts the whole import; any other outcome that is not ok refuses only
        // this row.
        if (o.kind == Outcome::Kind::Failed)
            return fail(o.message);
        if (!o.ok()) {
            if (!refuseRow(o.message))
                return fail(db.lastError());
            continue;
        }
        bool ok = false;
        const QVariant existing = db.scalar(QStringLiteral("SELECT ID FROM T_User WHERE ZH=?"), {account}, &ok);
        if (!ok)
            return fail(db.lastError());
        UserEditing::Fields f;
        // A null result means no stored account with this code, so id 0 makes save() add one.
        const qint64 id = existing.isNull() ? 0 : existing.toLongLong();
        QString generated;
        // The report names the account as stored: letters and digits only, an existing one as it is spelled.
        QString stored = account;
        if (id != 0) {
            // Locks and reads the stored row, so save() below writes back current values for the
            // fields the file does not carry.
            o = users.loadForUpdate(id, &f);
            if (!o.ok())
                return fail(o.message);
            stored = f.zh;
            // What the file does not name stays as stored: root folder, further departments, rights, folders.
            f.hxfwqx.reset();
            f.jsbm.reset();
            f.tickedRights.reset();
            f.folders.reset();
        } else {
            // hxfwqx 0 makes save() create a new root folder for the account ("自动新建").
            f.hxfwqx = 0;
            // generatedFor holds an entry only for the rows picked before hashing; otherwise
            // generated stays empty and the typed password is used.
            generated = generatedFor.value(index);
        }
        f.xm = r.name;
        f.zh = r.account;
        f.pwd = generated.isEmpty() ? r.password : generated;
        f.deptId = deptId;
        // An empty manager field leaves an existing account's flag as it is; a new account is no manager.
        if (id == 0 || !r.manager.isEmpty())
            f.isManager = r.manager == QLatin1String("1");
        else
            f.isManager.reset();
        // hashes is indexed like rows; with an empty pwd no hash is set and an existing account
        // keeps its stored password.
        if (!f.pwd.isEmpty())
            f.pwdHash = hashes.at(size_t(index));
        // Adds when id is 0, otherwise edits; a refusal carries the window's text and becomes this
        // row's reason.
        o = users.save(id, f);
        if (o.kind == Outcome::Kind::Failed)
            return fail(o.message);
        if (!o.ok()) {
            if (!refuseRow(o.message))
                return fail(db.lastError());
            continue;
        }
        // The departments the row created and its account are counted only after the savepoint is
        // released, so refused rows leave no trace in the report.
        if (!db.run(QStringLiteral("RELEASE SAVEPOINT import_row")))
            return fail(db.lastError());
        report->departmentsCreated += created;
        (id != 0 ? report->changed : report->added) << stored;
        if (!generated.isEmpty())
            report->generatedPasswords.append({stored, generated});
    }
    // A failed commit also goes through fail(), which rolls back and clears the report.
    if (!db.commit())
        return fail(db.lastError());
    return true;
}
