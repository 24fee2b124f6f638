/*
 * Data-driven Qt tests pin down the rights strings: entries of the form
 * folderId,rootFlag,rightsDigits joined by semicolons, plus comma-separated folder chains and id
 * lists. Each slot pairs a _data table with a body that fetches the row and compares one
 * RightsStrings or FolderTrees call against the expected value. Many rows check that ids match
 * whole, so 5 never matches 15 and 3 never matches 13. Other rows check that edits leave malformed
 * pieces in place.
 */
#include "TestEnv.h"
#include "data/FolderTrees.h"
#include "data/RightsStrings.h"

#include <QApplication>
#include <QtTest>

using namespace RightsStrings;

class TestRightsStrings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An id counts only when it has a comma on each side. In ",2,12," the 1 is a digit of 12 and
    // grants nothing. In ",2,12" nothing follows 12, so 12 is not found.
    void functionRightNeedsCommasOnBothSides_data()
    {
        QTest::addColumn<QString>("userqx");
        QTest::addColumn<int>("right");
        QTest::addColumn<bool>("expected");
        QTest::newRow("first id") << ",2,12," << 2 << true;
        QTest::newRow("second id") << ",2,12," << 12 << true;
        QTest::newRow("digit of another id") << ",2,12," << 1 << false;
        QTest::newRow("empty grants nothing") << "" << 2 << false;
        QTest::newRow("without the closing comma") << ",2,12" << 12 << false;
    }
    void functionRightNeedsCommasOnBothSides()
    {
        QFETCH(QString, userqx);
        QFETCH(int, right);
        QFETCH(bool, expected);
        QCOMPARE(HasRightId(userqx, right), expected);
    }

    void rightNamesAreTheSixRightsOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::newRow("读取") << "读取" << 0;
        QTest::newRow("写入") << "写入" << 1;
        QTest::newRow("浏览别人文档") << "浏览别人文档" << 2;
        QTest::newRow("子文件夹继承") << "子文件夹继承" << 3;
        QTest::newRow("成员管理") << "成员管理" << 4;
        QTest::newRow("解锁锁定") << "解锁锁定" << 5;
        // 根 leads the column list but names the root flag, not a right, so its index is -1, the
        // same as for an unknown or empty name.
        QTest::newRow("root flag") << "根" << -1;
        QTest::newRow("unknown") << "删除" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void rightNamesAreTheSixRightsOnly()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        QCOMPARE(FolderRightIndex(name), index);
        // The column list is checked on every row. Its first column is the root flag, so the right
        // with index i sits at column i+1.
        QCOMPARE(FolderRightColumns(), QStringLiteral("根,读取,写入,浏览别人文档,子文件夹继承,成员管理,解锁锁定"));
    }

    void readersSkipMalformedEntries()
    {
        // Only "3,1,111111" and "8,0,1" parse. "bad" has no fields, "5,0" lacks a rights field,
        // "x,1,111111" has a non-numeric id, and the empty piece between the two semicolons is
        // skipped.
        const QList<FolderRightEntry> entries =
            ParseFolderRights(QStringLiteral("3,1,111111;bad;5,0;x,1,111111;;8,0,1"));
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).folderId, qint64(3));
        QVERIFY(entries.at(0).isRoot());
        // Rights digits are indexed from 0, so has(5) reads the sixth digit of 111111.
        QVERIFY(entries.at(0).has(5));
        QCOMPARE(entries.at(1).folderId, qint64(8));
        QVERIFY(!entries.at(1).isRoot());
        // A short rights field grants nothing beyond its end.
        QVERIFY(entries.at(1).has(0));
        QVERIFY(!entries.at(1).has(1));
        // CheckFolderRights gives a non-empty result when any piece is malformed. It gives an
        // empty result for well-formed input and for an empty string.
        QVERIFY(!CheckFolderRights(QStringLiteral("3,1,111111;bad")).isEmpty());
        QVERIFY(CheckFolderRights(QStringLiteral("3,1,111111;5,0,101000")).isEmpty());
        QVERIFY(CheckFolderRights(QString()).isEmpty());
    }

    // Removal compares the whole id before the first comma and drops every entry of that folder,
    // wherever it stands. It keeps malformed pieces as they are and rejoins with semicolons, so no
    // leading, trailing or doubled separator remains. An absent id returns the input unchanged.
    void removeFolderEntry_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<qint64>("folder");
        QTest::addColumn<QString>("after");
        const QString three = QStringLiteral("3,1,111111;5,0,101000;8,1,110000");
        QTest::newRow("middle") << three << qint64(5) << "3,1,111111;8,1,110000";
        QTest::newRow("first") << three << qint64(3) << "5,0,101000;8,1,110000";
        QTest::newRow("last") << three << qint64(8) << "3,1,111111;5,0,101000";
        QTest::newRow("absent") << three << qint64(4) << three;
        QTest::newRow("only entry") << "5,0,101000" << qint64(5) << "";
        QTest::newRow("5 is not 15") << "15,1,111111;5,0,101000" << qint64(5) << "15,1,111111";
        QTest::newRow("15 is not 5") << "5,0,101000;15,1,111111" << qint64(15) << "5,0,101000";
        // Both entries for folder 5 go, and folder 3's entry between them stays.
        QTest::newRow("every entry of the folder") << "5,1,111111;3,1,100000;5,0,000000" << qint64(5) << "3,1,100000";
        // A seven-digit rights field goes with its entry rather than being matched or trimmed as
        // six digits.
        QTest::newRow("longer rights field whole") << "5,0,1010001;8,1,110000" << qint64(5) << "8,1,110000";
        QTest::newRow("malformed entries kept") << "bad;5,0,101000;x,1" << qint64(5) << "bad;x,1";
        QTest::newRow("empty") << "" << qint64(5) << "";
    }
    void removeFolderEntry()
    {
        QFETCH(QString, before);
        QFETCH(qint64, folder);
        QFETCH(QString, after);
        QCOMPARE(RemoveFolderEntry(before, folder), after);
    }

    // Only the middle field of folder 5's entry turns from 1 to 0. Its rights digits, every other
    // entry and malformed pieces such as "junk" keep their text and position.
    void clearRootFlag_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<qint64>("folder");
        QTest::addColumn<QString>("after");
        QTest::newRow("first") << "5,1,111111;8,1,110000" << qint64(5) << "5,0,111111;8,1,110000";
        QTest::newRow("later") << "3,1,111111;5,1,101000" << qint64(5) << "3,1,111111;5,0,101000";
        QTest::newRow("already clear") << "5,0,101000" << qint64(5) << "5,0,101000";
        // Entry 15 keeps its flag, because 5 does not match inside 15.
        QTest::newRow("5 is not 15") << "15,1,111111;8,1,110000" << qint64(5) << "15,1,111111;8,1,110000";
        QTest::newRow("malformed kept") << "junk;5,1,101000" << qint64(5) << "junk;5,0,101000";
        QTest::newRow("empty") << "" << qint64(5) << "";
    }
    void clearRootFlag()
    {
        QFETCH(QString, before);
        QFETCH(qint64, folder);
        QFETCH(QString, after);
        QCOMPARE(ClearRootFlag(before, folder), after);
    }

    // AppendCreatedFolder adds an entry for the new folder with all six rights. The root flag is 1
    // unless an existing entry names an earlier folder of the chain, whether that entry's flag is
    // 1 or 0. So ",3,7,9" against "3,1,…" gives 9,0, while ",13,9" against 3 gives 9,1.
    void createdFolderEntry_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("chain");
        QTest::addColumn<QString>("after");
        QTest::newRow("empty string") << ""
                                      << ",9"
                                      << "9,1,111111";
        QTest::newRow("below a listed folder") << "3,1,100000"
                                               << ",3,7,9"
                                               << "3,1,100000;9,0,111111";
        QTest::newRow("below a listed non-root folder") << "7,0,100000"
                                                        << ",3,7,9"
                                                        << "7,0,100000;9,0,111111";
        QTest::newRow("3 is not 13") << "3,1,100000"
                                     << ",13,9"
                                     << "3,1,100000;9,1,111111";
    }
    void createdFolderEntry()
    {
        QFETCH(QString, before);
        QFETCH(QString, chain);
        QFETCH(QString, after);
        // Every row creates folder 9, which is the last id of each chain.
        QCOMPARE(AppendCreatedFolder(before, 9, chain), after);
    }

    // MemberEntry builds folder 9's entry from the ticked rights. A write tick also sets read, so
    // 0b000010 gives 110000. The flag becomes 0 only when an ancestor in the chain has an entry
    // with flag 1: "3,1" above 9 gives 9,0,000100. An ancestor with flag 0, the folder's own
    // entry, or 13 when the chain holds 3 all leave the flag at 1.
    void memberEntry_data()
    {
        QTest::addColumn<QString>("memberString");
        QTest::addColumn<QString>("chain");
        QTest::addColumn<int>("ticks"); // bits: read, write, browse, inherit, manage, unlock
        QTest::addColumn<QString>("entry");
        QTest::newRow("no entries") << ""
                                    << ",3,9" << 0b000001 << "9,1,100000";
        QTest::newRow("write implies read") << ""
                                            << ",9" << 0b000010 << "9,1,110000";
        QTest::newRow("every right") << ""
                                     << ",9" << 0b111111 << "9,1,111111";
        QTest::newRow("below a root entry") << "3,1,100000"
                                            << ",3,9" << 0b001000 << "9,0,000100";
        QTest::newRow("ancestor listed without root flag") << "3,0,100000"
                                                           << ",3,9" << 0 << "9,1,000000";
        QTest::newRow("own root entry does not count") << "9,1,100000"
                                                       << ",3,9" << 0b000001 << "9,1,100000";
        QTest::newRow("3 is not 13") << "13,1,100000"
                                     << ",3,9" << 0 << "9,1,000000";
    }
    void memberEntry()
    {
        QFETCH(QString, memberString);
        QFETCH(QString, chain);
        QFETCH(int, ticks);
        QFETCH(QString, entry);
        // Bit 0 of ticks is read, which is the first rights digit. The digits follow the bits in
        // the same order.
        MemberTicks t;
        t.read = ticks & 0b000001;
        t.write = ticks & 0b000010;
        t.browse = ticks & 0b000100;
        t.inherit = ticks & 0b001000;
        t.manage = ticks & 0b010000;
        t.unlock = ticks & 0b100000;
        QCOMPARE(MemberEntry(9, chain, memberString, t), entry);
    }

    // IntersectIds keeps each candidate found whole in the list, in the candidates' order, joined
    // by commas. List 0,8,3,0,5 with candidates 2,3,5,8 gives 3,5,8. A chain's leading comma adds
    // no empty id.
    void intersectIds_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("candidates");
        QTest::addColumn<QString>("expected");
        QTest::newRow("candidates' order") << "0,8,3,0,5"
                                           << "2,3,5,8"
                                           << "3,5,8";
        QTest::newRow("whole ids only") << "0,13,0"
                                        << "1,3,13"
                                        << "13";
        QTest::newRow("leading comma of a chain") << "0,5,0"
                                                  << ",2,5"
                                                  << "5";
        QTest::newRow("nothing") << "0,0"
                                 << ",2,5"
                                 << "";
        QTest::newRow("empty list") << ""
                                    << ""
                                    << "";
    }
    void intersectIds()
    {
        QFETCH(QString, list);
        QFETCH(QString, candidates);
        QFETCH(QString, expected);
        QCOMPARE(FolderTrees::IntersectIds(list, candidates), expected);
    }
};

PELMORA_TEST_MAIN(TestRightsStrings)
#include "TestRightsStrings.moc"
