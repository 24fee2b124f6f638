#include "TestDb.h"
#include "TestEnv.h"
#include "data/CurrentUser.h"
#include "data/Db.h"
#include "data/ListCondition.h"
#include "data/Rights.h"
#include "docstore/DocumentRow.h"
#include "docstore/OpenDecision.h"
#include "lists/ListQuery.h"
#include "lists/ListTag.h"
#include "maintenance/PerUserMode.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>
#include <QtTest>

// A generated office (users with random rights strings, a public folder tree, documents with versions, placements,
// shares, locks and templates) put in per-user mode; for every user and document the database must decide reading
// and writing as the client's own checks do.
class TestPerUserAgreement : public QObject
{
    Q_OBJECT

    TestDb m_t;
    QStringList m_users;
    QList<qint64> m_folders;
    QList<qint64> m_documents;
    bool m_converted = false;

    struct Decision
    {
        bool read = false;
        bool write = false;
        bool operator==(const Decision& o) const { return read == o.read && write == o.write; }
    };

    Db& db() { return m_t.db(); }

    qint64 insert(const QString& sql, const QVariantList& values)
    {
        const qint64 id = db().insertReturningId(sql, values);
        if (id <= 0)
            qWarning("insert failed: %s", qPrintable(db().lastError()));
        return id;
    }

    QList<qint64> ids(const QString& sql, const QVariantList& values)
    {
        QList<qint64> out;
        QSqlQuery q = db().exec(sql, values);
        while (q.next())
            out << q.value(0).toLongLong();
        return out;
    }

    QSet<qint64> idSet(const QString& sql)
    {
        const QList<qint64> list = ids(sql, {});
        return QSet<qint64>(list.begin(), list.end());
    }

    // An account code as the data may spell it: the database compares them without letter case.
    QString spelling(QRandomGenerator& r, const QString& code) { return r.bounded(4) == 0 ? code.toUpper() : code; }

    QString randomRights(QRandomGenerator& r)
    {
        QString rights;
        for (int i = 0; i < 6; ++i)
            rights += r.bounded(3) == 0 ? QLatin1Char('0') : QLatin1Char('1');
        return rights;
    }

    void generate()
    {
        QRandomGenerator r(20261214);
        for (int i = 0; i < 10; ++i)
            m_users << QStringLiteral("u%1").arg(i);
        // Public folders: a few trees, three levels deep.
        for (int i = 0; i < 24; ++i) {
            const qint64 up = i < 4 ? 0 : m_folders.at(r.bounded(m_folders.size()));
            m_folders << insert(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort,Creator) VALUES(?,?,0,?)"),
                                {QStringLiteral("f%1").arg(i), up, m_users.at(r.bounded(m_users.size()))});
        }
        QHash<QString, qint64> personalOf;
        for (const QString& user : std::as_const(m_users)) {
            const qint64 personal =
                insert(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES(?,0,0)"), {user});
            personalOf.insert(user, personal);
            QStringList entries;
            for (int e = r.bounded(6); e > 0; --e)
                entries << QStringLiteral("%1,%2,%3")
                               .arg(m_folders.at(r.bounded(m_folders.size())))
                               .arg(r.bounded(2))
                               .arg(randomRights(r));
            QVERIFY(
                db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID,UserQX,HxFwQX,ZxFwQX) VALUES(?,?,1,?,?,?)"),
                         {user, user, QStringLiteral(","), QString::number(personal), entries.join(QLatin1Char(';'))}));
        }
        // Documents: personal ones in their creator's tree, templates of the three libraries, locks, and versions of
        // earlier documents.
        for (int i = 0; i < 160; ++i) {
            const QString creator = spelling(r, m_users.at(r.bounded(m_users.size())));
            const int kind = r.bounded(10);
            const bool version = kind == 0 && !m_documents.isEmpty();
            const qint64 up = version ? m_documents.at(r.bounded(m_documents.size())) : 0;
            const int isMb = kind == 1 ? 1 : 0;
            const int isMbgk = isMb ? r.bounded(3) : 0;
            int isKey = 0;
            QString keyUser = QStringLiteral("0");
            qint64 keyFolder = 0;
            if (kind == 2) {
                isKey = 1;
                keyUser = spelling(r, m_users.at(r.bounded(m_users.size())));
            } else if (kind == 3) {
                isKey = 1;
                keyFolder = m_folders.at(r.bounded(m_folders.size()));
            }
            const qint64 id = insert(
                QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,UpID,IsMB,"
                               "IsMBGK,IsKey,KeyUser,KeyPublicFolder,IsDel) VALUES(?,'txt',1,?,?,?,?,?,?,?,?,?)"),
                {QStringLiteral("d%1").arg(i), version || isMb ? 0 : personalOf.value(creator.toLower()), creator, up,
                 isMb, isMbgk, isKey, keyUser, keyFolder, r.bounded(8) == 0 ? 1 : 0});
            QVERIFY(id > 0);
            QVERIFY(db().run(QStringLiteral("INSERT INTO T_FileData(FileID,FileName,FileData) VALUES(?,?,?)"),
                             {id, QStringLiteral("1"), QByteArray("x")}));
            if (!version)
                m_documents << id;
        }
        for (int i = 0; i < 120; ++i) {
            const qint64 document = m_documents.at(r.bounded(m_documents.size()));
            if (r.bounded(2) == 0) {
                QVERIFY(db().run(QStringLiteral("INSERT INTO T_Zx_Class_File(Zx_Class_ID,FileID) VALUES(?,?)"),
                                 {m_folders.at(r.bounded(m_folders.size())), document}));
            } else {
                QVERIFY(db().run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,?,?)"),
                                 {document, spelling(r, m_users.at(r.bounded(m_users.size()))), r.bounded(2)}));
            }
        }
    }

    // What the client lets the user reach, through its own checks: the rows its lists show (the personal tree, the
    // recycle bin, the documents shared with him, each public folder, the public and blank template libraries;
    // versions and attachments with their document), the content it lets him take (a public folder's documents
    // need "读取" there), and the documents whose content it lets him change (the open decision from the personal
    // side and from each public folder that lists the document; a lock held by someone else or by a folder makes it
    // read-only).
    struct ClientView
    {
        QSet<qint64> listed, content, writable;
    };

    QSet<qint64> listedBy(const QString& user, ListQuery::Window window, const ListTag& tag)
    {
        ListCondition c;
        if (!ListQuery::CreateStrWhereSQL(db(), window, tag, user, &c))
            qWarning("list condition failed");
        const QList<qint64> list = ids(QStringLiteral("SELECT ID FROM T_FileInfo WHERE ") + c.text(), c.values());
        return QSet<qint64>(list.begin(), list.end());
    }

    ClientView clientView(const QString& user)
    {
        ClientView v;
        const QString root = db().scalar(QStringLiteral("SELECT HxFwQX FROM T_User WHERE ZH=?"), {user}).toString();
        const QList<ListTag> ownLists{ListTag::personalFolder(root.toLongLong()), ListTag::recycleBin(root),
                                      ListTag::sharedWithMe()};
        for (const ListTag& tag : ownLists)
            v.listed += listedBy(user, ListQuery::Window::MyFolder, tag);
        // The template libraries: the public and blank ones, and one's own.
        v.listed +=
            idSet(QStringLiteral("SELECT ID FROM T_FileInfo WHERE FileHXClass=0 AND IsMB=1 AND IsMBGK IN (1,2)"));
        v.listed += idSet(
            QStringLiteral("SELECT ID FROM T_FileInfo WHERE FileHXClass=0 AND IsMB=1 AND IsMBGK=0 AND Creator='%1'")
                .arg(user));
        v.content = v.listed;
        CurrentUser me;
        me.usercode = user;
        QHash<qint64, QList<qint64>> listingFolders;
        for (qint64 folder : std::as_const(m_folders)) {
            const QSet<qint64> there = listedBy(user, ListQuery::Window::PublicFolder, ListTag::publicFolder(folder));
            v.listed += there;
            const bool read = Rights::HasFolderRight(db(), folder, QStringLiteral("读取"), user);
            // A document is opened from the folder's window only with "读取" there (the download's check).
            for (qint64 id : there) {
                if (!read)
                    continue;
                listingFolders[id] << folder;
                v.content.insert(id);
            }
        }
        OpenDecision open;
        for (qint64 id : std::as_const(v.listed)) {
            DocumentRow row;
            if (!DocumentRow::load(db(), id, &row))
                continue;
            bool writable = OpenDecision::decide(db(), row, QStringLiteral("1"), 0, me, &open) && !open.readOnly;
            for (qint64 folder : listingFolders.value(id)) {
                if (!writable)
                    writable =
                        OpenDecision::decide(db(), row, QStringLiteral("2"), folder, me, &open) && !open.readOnly;
            }
            if (writable)
                v.writable.insert(id);
        }
        // Versions and attachments go with their document.
        for (const auto& [set, kind] : {std::pair{&v.listed, 0}, std::pair{&v.content, 1}, std::pair{&v.writable, 2}}) {
            Q_UNUSED(kind);
            const QList<qint64> documents(set->begin(), set->end());
            for (qint64 id : documents)
                *set += idSet(QStringLiteral("SELECT ID FROM T_FileInfo WHERE UpID=%1").arg(id));
        }
        return v;
    }

    // A document's row, placements and shares, for the report of a disagreement.
    QString describe(qint64 id)
    {
        QSqlQuery q = db().exec(QStringLiteral("SELECT Creator, FileHXClass, UpID, IsDel, IsMB, IsMBGK, IsKey, KeyUser,"
                                               " KeyPublicFolder FROM T_FileInfo WHERE ID=?"),
                                {id});
        QString text;
        if (q.next())
            text = QStringLiteral("creator %1 folder %2 up %3 del %4 template %5/%6 lock %7 by %8/%9")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                            q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(7).toString(),
                            q.value(8).toString());
        QStringList placed, shared;
        for (qint64 f : ids(QStringLiteral("SELECT Zx_Class_ID FROM T_Zx_Class_File WHERE FileID=?"), {id}))
            placed << QString::number(f);
        QSqlQuery s = db().exec(QStringLiteral("SELECT UserCode, IsReadOnly FROM T_FileShare WHERE FileID=?"), {id});
        while (s.next())
            shared << s.value(0).toString() + QLatin1Char(':') + s.value(1).toString();
        return text + QStringLiteral("; placed in ") + placed.join(QLatin1Char(',')) + QStringLiteral("; shared ") +
               shared.join(QLatin1Char(','));
    }

    QString roleOf(const QString& user)
    {
        return db().scalar(QStringLiteral("SELECT RoleName FROM T_AccountRole WHERE UserCode=?"), {user}).toString();
    }

    // Runs the statements as the account, the way the portal acts for one, and rolls back.
    QSet<qint64> asAccount(const QString& user, const QString& sql)
    {
        QSet<qint64> out;
        if (!db().transaction())
            return out;
        db().run(QStringLiteral("SET LOCAL ROLE \"%1\"").arg(roleOf(user)));
        db().run(QStringLiteral("SELECT set_config('pelmora.acting_account', ?, true)"), {user});
        QSqlQuery q = db().exec(sql);
        while (q.next())
            out.insert(q.value(0).toLongLong());
        q.finish();
        db().rollback();
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!TestDb::isPostgres())
            QSKIP("rights enforced by the database are a PostgreSQL mode");
        PELMORA_REQUIRE_DB(m_t);
        generate();
        QString error;
        QVERIFY2(PerUserMode::enable(db(), &error), qPrintable(error));
        m_converted = true;
    }

    void cleanupTestCase()
    {
        QString error;
        if (m_converted)
            QVERIFY2(PerUserMode::disable(db(), &error), qPrintable(error));
    }

    // The rows a desk reads, the content it reads and the content it may change, user by user and document by
    // document.
    void databaseAgreesWithClient()
    {
        int compared = 0;
        QStringList disagreements;
        const QSet<qint64> all = idSet(QStringLiteral("SELECT ID FROM T_FileInfo"));
        for (const QString& user : std::as_const(m_users)) {
            const ClientView client = clientView(user);
            const QSet<qint64> rows = asAccount(user, QStringLiteral("SELECT ID FROM T_FileInfo"));
            const QSet<qint64> content = asAccount(user, QStringLiteral("SELECT DISTINCT FileID FROM T_FileData"));
            // A save writes new chunks: each document tried on its own, the refused ones rolled back one by one.
            QSet<qint64> writable;
            for (qint64 id : all) {
                const QString probe = QStringLiteral("INSERT INTO T_FileData(FileID,FileName,FileData) "
                                                     "VALUES(%1,'probe',NULL) RETURNING FileID")
                                          .arg(id);
                if (!asAccount(user, probe).isEmpty())
                    writable.insert(id);
            }
            for (qint64 id : all) {
                ++compared;
                const auto mark = [id](const QSet<qint64>& set, char c) {
                    return QString(QLatin1Char(set.contains(id) ? c : '-'));
                };
                const QString c = QStringLiteral("%1%2%3").arg(mark(client.listed, 'l'), mark(client.content, 'r'),
                                                               mark(client.writable, 'w'));
                const QString d =
                    QStringLiteral("%1%2%3").arg(mark(rows, 'l'), mark(content, 'r'), mark(writable, 'w'));
                if (c != d)
                    disagreements << QStringLiteral("%1 on %2: client %3, database %4 (%5)")
                                         .arg(user)
                                         .arg(id)
                                         .arg(c, d, describe(id));
            }
        }
        QVERIFY(compared > 1000);
        QVERIFY2(disagreements.isEmpty(), qPrintable(QStringLiteral("%1 disagreements:\n").arg(disagreements.size()) +
                                                     disagreements.mid(0, 30).join(QLatin1Char('\n'))));
    }

    // The six folder rights with inheritance, folder by folder, against Rights::HasFolderRight.
    void folderRightsAgreeWithClient()
    {
        QStringList disagreements;
        for (const QString& user : std::as_const(m_users)) {
            QVERIFY(db().run(QStringLiteral("SELECT set_config('pelmora.acting_account', ?, false)"), {user}));
            for (qint64 folder : std::as_const(m_folders)) {
                for (int index = 0; index < 6; ++index) {
                    const bool client = Rights::HasFolderRight(
                        db(), folder, RightsStrings::FolderRightColumns().split(QLatin1Char(',')).at(index + 1), user);
                    const bool database =
                        db().scalar(QStringLiteral("SELECT pm_folder_right(?, ?)"), {folder, index}).toBool();
                    if (client != database)
                        disagreements << QStringLiteral("%1 folder %2 right %3: client %4, database %5")
                                             .arg(user)
                                             .arg(folder)
                                             .arg(index)
                                             .arg(client)
                                             .arg(database);
                }
            }
        }
        QVERIFY(db().run(QStringLiteral("RESET pelmora.acting_account")));
        QVERIFY2(disagreements.isEmpty(), qPrintable(disagreements.mid(0, 20).join(QLatin1Char('\n'))));
    }
};

PELMORA_TEST_MAIN(TestPerUserAgreement)
#include "TestPerUserAgreement.moc"
