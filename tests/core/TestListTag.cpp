/*
 * Tests the list-window logic built on ListTag, a text of "Key=Value" entries joined by "|*|". The
 * tests cover reading and replacing entries, the tags each main-window list starts from, and quick
 * and advanced search rewriting the filter entries. They also cover paging through CurrentPage and
 * Pages, row colours and tool tips, and undoing LIKE escapes. Each test builds a tag, runs one
 * call on it and compares the resulting text or value.
 */
#include "TestEnv.h"
#include "lists/ListPager.h"
#include "lists/ListQuery.h"
#include "lists/ListRow.h"
#include "lists/ListSearch.h"
#include "lists/ListTag.h"

#include <QApplication>
#include <QtTest>

namespace {
// The full tag of a personal folder's list with ClassID 12 and every filter empty. Several tests
// start from it, and ListTag::personalFolder(12) is expected to produce exactly this text.
const QString kFolder12 = QStringLiteral(
    "Flag=1|*|ClassID=12|*|CurrentPage=1|*|IsDel=0|*|Creator=|*|FileType=|*|AddTime=|*|KeyWord=|*|Pages=");
}

class TestListTag : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyTagReadsEmptyAndStaysEmpty()
    {
        // A default tag has no entries, and ModyTag cannot add one; the "missing key adds nothing"
        // row shows the same for a non-empty tag.
        ListTag tag;
        QCOMPARE(tag.ReadTag(QStringLiteral("Flag")), QString());
        tag.ModyTag(QStringLiteral("Pages"), QStringLiteral("3"));
        QCOMPARE(tag.text(), QString());
    }

    void readTag_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first key") << kFolder12 << "Flag"
                                   << "1";
        QTest::newRow("middle key") << kFolder12 << "ClassID"
                                    << "12";
        QTest::newRow("empty value") << kFolder12 << "Pages"
                                     << "";
        // Lookup is by whole key with case kept. A missing key, a key in a different case or a
        // prefix of a key all read as empty.
        QTest::newRow("missing key") << kFolder12 << "IsGX"
                                     << "";
        QTest::newRow("key names keep their case") << kFolder12 << "classid"
                                                   << "";
        QTest::newRow("prefix of a key") << kFolder12 << "Page"
                                         << "";
        // The value ends at the next "=", so "KeyWord=a=b" reads "a". When a key appears twice,
        // the first entry wins.
        QTest::newRow("value up to its first =") << "Flag=1|*|KeyWord=a=b|*|Pages="
                                                 << "KeyWord"
                                                 << "a";
        QTest::newRow("first of two entries") << "IsGX=1|*|IsGX=2"
                                              << "IsGX"
                                              << "1";
        // An entry that is only a key, with no "=", reads as empty.
        QTest::newRow("entry without =") << "Flag=1|*|Pages"
                                         << "Pages"
                                         << "";
    }
    void readTag()
    {
        QFETCH(QString, tag);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(ListTag(tag).ReadTag(key), expected);
    }

    void modyTag_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // Replacing the empty last value appends "3" to the text; a key that is absent leaves the
        // text unchanged.
        QTest::newRow("last entry") << kFolder12 << "Pages"
                                    << "3" << QString(kFolder12 + "3");
        QTest::newRow("missing key adds nothing") << "Flag=1|*|ClassID=12|*|CurrentPage=1"
                                                  << "Pages"
                                                  << "3"
                                                  << "Flag=1|*|ClassID=12|*|CurrentPage=1";
        QTest::newRow("only the first entry") << "IsGX=1|*|IsGX=2"
                                              << "IsGX"
                                              << "5"
                                              << "IsGX=5|*|IsGX=2";
        QTest::newRow("key names keep their case") << "Flag=1|*|Pages=2"
                                                   << "pages"
                                                   << "3"
                                                   << "Flag=1|*|Pages=2";
        // The whole old value is replaced, including its text after a second "=": "KeyWord=a=b"
        // becomes "KeyWord=c".
        QTest::newRow("value with = replaces the whole entry") << "KeyWord=a=b|*|Pages="
                                                               << "KeyWord"
                                                               << "c"
                                                               << "KeyWord=c|*|Pages=";
        // A separator inside the new value is cut off together with what follows it, so the tag
        // keeps its entries: "x|*|IsGX=2" is stored as "x".
        QTest::newRow("separator in a value adds no entry") << "KeyWord=|*|Pages="
                                                            << "KeyWord"
                                                            << "x|*|IsGX=2"
                                                            << "KeyWord=x|*|Pages=";
        // A searched text ending in "|*" would take the "|" of the next separator and split the next entry.
        QTest::newRow("value ending in |* splits nothing") << "KeyWord=|*|Pages=2"
                                                           << "KeyWord"
                                                           << "a|*"
                                                           << "KeyWord=a|*|Pages=2";
        // A lone trailing "|" is kept as part of the value, giving "a||*|" before the next entry.
        QTest::newRow("value ending in | kept") << "KeyWord=|*|Pages=2"
                                                << "KeyWord"
                                                << "a|"
                                                << "KeyWord=a||*|Pages=2";
    }
    void modyTag()
    {
        QFETCH(QString, tag);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        ListTag t(tag);
        t.ModyTag(key, value);
        QCOMPARE(t.text(), expected);
    }

    void mainWindowTags_data()
    {
        // %1 is the IsDel value, which is 1 only in the recycle bin row.
        const QString rest =
            QStringLiteral("|*|CurrentPage=1|*|IsDel=%1|*|Creator=|*|FileType=|*|AddTime=|*|KeyWord=|*|Pages=");
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("expected");
        // Only a personal folder's own list names a folder to drop files into.
        QTest::addColumn<qint64>("personalFolder");
        // The reminders and shared-by-me rows also have Flag=1 and a ClassID, yet they expect 0.
        // The folder id therefore depends on the other entries of the tag too.
        QTest::newRow("personal folder") << ListTag::personalFolder(12).text() << kFolder12 << qint64(12);
        QTest::newRow("recycle bin") << ListTag::recycleBin("10").text() << "Flag=1|*|ClassID=10" + rest.arg(1)
                                     << qint64(0);
        QTest::newRow("reminders") << ListTag::reminders("10").text()
                                   << "Flag=1|*|ClassID=10" + rest.arg(0) + "|*|MyTXWD=1" << qint64(0);
        QTest::newRow("shared by me") << ListTag::sharedByMe("10").text()
                                      << "Flag=1|*|ClassID=10" + rest.arg(0) + "|*|IsGX=1" << qint64(0);
        QTest::newRow("shared with me") << ListTag::sharedWithMe().text()
                                        << "Flag=1|*|ClassID=" + rest.arg(0) + "|*|IsGX=2" << qint64(0);
        QTest::newRow("shared with me by") << ListTag::sharedWithMeBy("wang").text()
                                           << "Flag=1|*|ClassID=" + rest.arg(0) + "|*|IsGX=2|*|GXR=wang" << qint64(0);
        QTest::newRow("public folder") << ListTag::publicFolder(7).text() << "Flag=2|*|ClassID=7" + rest.arg(0)
                                       << qint64(0);
    }
    void mainWindowTags()
    {
        QFETCH(QString, made);
        QFETCH(QString, expected);
        QFETCH(qint64, personalFolder);
        QCOMPARE(made, expected);
        QCOMPARE(ListTag(made).personalFolderId(), personalFolder);
    }

    void quickSearchEscapesAndResetsTheFilters()
    {
        ListTag tag(QStringLiteral("Flag=1|*|ClassID=12|*|CurrentPage=4|*|IsDel=0|*|Creator=li|*|FileType=doc|*|"
                                   "AddTime='2010-9-6 00:00:00' and '2010-9-7 23:59:59'|*|KeyWord=old|*|Pages=7"));
        // Worked: the typed text is trimmed to "50%_a", and % and _ are each escaped with a
        // backslash. CurrentPage goes back to 1, and Creator, FileType, AddTime and Pages are
        // cleared.
        QVERIFY(ListSearch::quickSearch(tag, QStringLiteral("  50%_a  ")).ok());
        QCOMPARE(tag.text(), QStringLiteral("Flag=1|*|ClassID=12|*|CurrentPage=1|*|IsDel=0|*|Creator=|*|FileType=|*|"
                                            "AddTime=|*|KeyWord=50\\%\\_a|*|Pages="));
    }

    void quickSearchRefusesAnEmptyKeyword_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   \t ";
    }
    void quickSearchRefusesAnEmptyKeyword()
    {
        QFETCH(QString, typed);
        // replace works on a copy, so kFolder12 stays as it was. The KeyWord value set here shows
        // that a refusal changes nothing.
        ListTag tag(QString(kFolder12).replace("KeyWord=", "KeyWord=old"));
        const QString before = tag.text();
        const Outcome o = ListSearch::quickSearch(tag, typed);
        QCOMPARE(o.kind, Outcome::Kind::Refused);
        QCOMPARE(o.message, QStringLiteral("关键字不能为空。"));
        QCOMPARE(o.icon, Outcome::Icon::Error);
        QCOMPARE(tag.text(), before);
    }

    void advancedSearchKeepsBlanksAndWritesTheDateRange()
    {
        ListTag tag(kFolder12);
        tag.ModyTag(QStringLiteral("CurrentPage"), QStringLiteral("3"));
        tag.ModyTag(QStringLiteral("Pages"), QStringLiteral("5"));
        ListSearch::Advanced fields;
        fields.keyword = QStringLiteral(" a_b ");
        fields.fileType = QStringLiteral("do%");
        fields.creator = QStringLiteral("li_x");
        fields.byAddTime = true;
        fields.from = QDate(2010, 9, 6);
        fields.to = QDate(2010, 10, 16);
        // Unlike the quick search, this keeps the keyword's surrounding blanks. Creator and file
        // type are escaped the same way. The ticked range is written from 00:00:00 of the first
        // day to 23:59:59 of the last, and paging is reset.
        ListSearch::advancedSearch(tag, fields);
        QCOMPARE(tag.text(), QStringLiteral("Flag=1|*|ClassID=12|*|CurrentPage=1|*|IsDel=0|*|Creator=li\\_x|*|"
                                            "FileType=do\\%|*|AddTime='2010-9-6 00:00:00' and '2010-10-16 "
                                            "23:59:59'|*|KeyWord= a\\_b |*|Pages="));
        // Empty fields and an unticked date clear their filters.
        ListSearch::advancedSearch(tag, ListSearch::Advanced());
        // CurrentPage was already 1 after the first search, so clearing every filter gives back
        // the starting tag exactly.
        QCOMPARE(tag.text(), kFolder12);
    }

    void addTimeRangeReadsBack_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        // What addTimeRange writes must parse back to the same two ends.
        QTest::newRow("as written") << ListSearch::addTimeRange(QDate(2010, 9, 6), QDate(2010, 10, 16)) << true
                                    << QDateTime(QDate(2010, 9, 6), QTime(0, 0))
                                    << QDateTime(QDate(2010, 10, 16), QTime(23, 59, 59));
        // Zero-padded dates and an upper-case AND are read too.
        QTest::newRow("padded dates") << "'2010-09-06 00:00:00' AND '2010-09-07 23:59:59'" << true
                                      << QDateTime(QDate(2010, 9, 6), QTime(0, 0))
                                      << QDateTime(QDate(2010, 9, 7), QTime(23, 59, 59));
        QTest::newRow("not a date") << "'x' and '2010-9-7 23:59:59'" << false << QDateTime() << QDateTime();
        // Anything after the closing quote of the second date makes the range invalid. So does a
        // missing end or a value that is not a date.
        QTest::newRow("sql text") << "'2010-9-6' and '2010-9-7') or (1=1" << false << QDateTime() << QDateTime();
        QTest::newRow("one end") << "'2010-9-6 00:00:00'" << false << QDateTime() << QDateTime();
    }
    void addTimeRangeReadsBack()
    {
        QFETCH(QString, range);
        QFETCH(bool, valid);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QDateTime a, b;
        QCOMPARE(ListSearch::parseAddTimeRange(range, &a, &b), valid);
        if (valid) {
            QCOMPARE(a, from);
            QCOMPARE(b, to);
        }
    }

    void pagerMoves_data()
    {
        QTest::addColumn<int>("move");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("pages");
        QTest::addColumn<bool>("reload");
        QTest::addColumn<QString>("expected");
        const int first = int(ListPager::Move::First), previous = int(ListPager::Move::Previous),
                  next = int(ListPager::Move::Next), last = int(ListPager::Move::Last);
        QTest::newRow("first") << first << "3"
                               << "5" << true << "1";
        QTest::newRow("previous") << previous << "3"
                                  << "5" << true << "2";
        // Previous on page 1, or on an empty list, changes nothing and asks for no reload.
        QTest::newRow("previous on page 1") << previous << "1"
                                            << "5" << false << "1";
        QTest::newRow("previous on an empty list") << previous << "0"
                                                   << "0" << false << "0";
        QTest::newRow("next") << next << "3"
                              << "5" << true << "4";
        // Next does not check Pages: on the last of 5 pages it moves to 6 and reloads. An empty
        // list, 0 of 0, goes to page 1.
        QTest::newRow("next past the end, the load brings it back") << next << "5"
                                                                    << "5" << true << "6";
        QTest::newRow("next on an empty list") << next << "0"
                                               << "0" << true << "1";
        // Last copies Pages into CurrentPage.
        QTest::newRow("last") << last << "2"
                              << "5" << true << "5";
    }
    void pagerMoves()
    {
        QFETCH(int, move);
        QFETCH(QString, current);
        QFETCH(QString, pages);
        QFETCH(bool, reload);
        QFETCH(QString, expected);
        ListTag tag(kFolder12);
        tag.ModyTag(QStringLiteral("CurrentPage"), current);
        tag.ModyTag(QStringLiteral("Pages"), pages);
        QCOMPARE(ListPager::move(tag, ListPager::Move(move)), reload);
        QCOMPARE(tag.ReadTag(QStringLiteral("CurrentPage")), expected);
    }

    void pagerJump_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("reload");
        QTest::addColumn<QString>("expected");
        // A typed page is trimmed and read as a whole number. Zero and numbers above the page
        // count are kept as typed, and a negative number becomes 1. Text, a fraction, an empty
        // answer or a cancel leaves page 3 and asks for no reload.
        QTest::newRow("a page") << "2" << false << true << "2";
        QTest::newRow("blanks around") << " 2 " << false << true << "2";
        QTest::newRow("zero") << "0" << false << true << "0";
        QTest::newRow("negative") << "-4" << false << true << "1";
        QTest::newRow("above the page count") << "99" << false << true << "99";
        QTest::newRow("text") << "abc" << false << false << "3";
        QTest::newRow("not whole") << "2.5" << false << false << "3";
        QTest::newRow("empty") << "" << false << false << "3";
        QTest::newRow("cancelled") << "2" << true << false << "3";
    }
    void pagerJump()
    {
        QFETCH(QString, answer);
        QFETCH(bool, cancelled);
        QFETCH(bool, reload);
        QFETCH(QString, expected);
        ListTag tag(kFolder12);
        tag.ModyTag(QStringLiteral("CurrentPage"), QStringLiteral("3"));
        QCOMPARE(ListPager::jump(tag, answer, cancelled), reload);
        QCOMPARE(tag.ReadTag(QStringLiteral("CurrentPage")), expected);
    }

    void requestedPage_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<qint64>("page");
        // requestedPage falls back to 1 for an empty, zero or non-numeric CurrentPage.
        QTest::newRow("empty") << "" << qint64(1);
        QTest::newRow("zero") << "0" << qint64(1);
        QTest::newRow("not a number") << "x" << qint64(1);
        QTest::newRow("a page") << "7" << qint64(7);
    }
    void requestedPage()
    {
        QFETCH(QString, current);
        QFETCH(qint64, page);
        ListTag tag(kFolder12);
        tag.ModyTag(QStringLiteral("CurrentPage"), current);
        QCOMPARE(ListPager::requestedPage(tag), page);
    }

    void rowStatus_data()
    {
        QTest::addColumn<int>("shares");
        QTest::addColumn<int>("placements");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("lockOnly");
        QTest::addColumn<int>("rgb");
        QTest::addColumn<QString>("toolTip");
        // An rgb of -1 means no colour. The lock outranks the public placement, which outranks
        // sharing. With lockOnly set, as in the public window, only the lock colours the row.
        QTest::newRow("plain") << 0 << 0 << false << false << -1 << "a.doc";
        QTest::newRow("shared") << 2 << 0 << false << false << 0x0000FF << "共享文档(a.doc)";
        QTest::newRow("public over shared") << 1 << 1 << false << false << 0x00C000 << "公共文档(a.doc)";
        QTest::newRow("lock over both") << 1 << 1 << true << false << 0xFF0000 << "已锁定(a.doc)";
        QTest::newRow("shared and locked") << 1 << 0 << true << false << 0xFF0000 << "已锁定(a.doc)";
        QTest::newRow("public window: no share colour") << 1 << 1 << false << true << -1 << "a.doc";
        QTest::newRow("public window: lock") << 0 << 1 << true << true << 0xFF0000 << "已锁定(a.doc)";
    }
    void rowStatus()
    {
        QFETCH(int, shares);
        QFETCH(int, placements);
        QFETCH(bool, locked);
        QFETCH(bool, lockOnly);
        QFETCH(int, rgb);
        QFETCH(QString, toolTip);
        ListRow r;
        r.fileName = QStringLiteral("a");
        r.fileExtName = QStringLiteral("doc");
        // statusFor folds the share and placement counts and the two flags into one status. The
        // tool tip then wraps "a.doc", built from name and extension, in that status's label.
        r.status = ListRow::statusFor(shares, placements, locked, lockOnly);
        QCOMPARE(r.rgb(), rgb);
        QCOMPARE(r.toolTip(), toolTip);
    }

    void unescapeUndoesEscapeLikeText()
    {
        // Each escaped _, % or backslash loses its backslash. A backslash at the very end escapes
        // nothing and is kept.
        QCOMPARE(ListQuery::UnescapeLikeText(QStringLiteral("a\\_b\\%c\\\\d")), QStringLiteral("a_b%c\\d"));
        QCOMPARE(ListQuery::UnescapeLikeText(QStringLiteral("end\\")), QStringLiteral("end\\"));
    }
};

PELMORA_TEST_MAIN(TestListTag)
#include "TestListTag.moc"
