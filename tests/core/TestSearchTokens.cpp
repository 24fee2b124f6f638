/*
 * The tests hold SearchTokens to the rule stated above the class. contentTokens lower-cases words
 * and splits them at punctuation and script changes. Runs of Chinese, kana or Korean become
 * adjacent character pairs plus the run's last character, and duplicate tokens are dropped. The
 * other tests tokenise a text and a query it contains, or a name and each of its substrings. They
 * require every exact query token to be in the set and every prefix to start one of its tokens.
 */
#include "search/SearchTokens.h"

#include <QtTest>

// The tokens decide what the index can find: a query's tokens must all be among the tokens of every text holding
// the query, or a document is missed before the phrase recheck ever sees it.
class TestSearchTokens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows fix the order of tokens too. 年度预算 gives its three adjacent pairs and then the lone last
    // character 算. A digit run ends a Chinese run, so 预算2026年 splits into separate runs.
    void contentTokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("tokens");
        QTest::newRow("Chinese run gives pairs and its last character")
            << "年度预算" << QStringList{"年度", "度预", "预算", "算"};
        QTest::newRow("one Chinese character alone") << "表" << QStringList{"表"};
        QTest::newRow("English words lower-cased, punctuation splits")
            << "Annual BUDGET-review, 2026" << QStringList{"annual", "budget", "review", "2026"};
        QTest::newRow("script change splits a run") << "预算2026年" << QStringList{"预算", "算", "2026", "年"};
        // 好好好 yields the pair 好好 twice but keeps it once, followed by the last character 好.
        QTest::newRow("repeated tokens once") << "ab ab 好好好" << QStringList{"ab", "好好", "好"};
        QTest::newRow("accented letters stay in the word") << "Café Ünïcode" << QStringList{"café", "ünïcode"};
        QTest::newRow("Japanese kana and Korean as pairs") << "カナ 한국" << QStringList{"カナ", "ナ", "한국", "국"};
        QTest::newRow("nothing but spaces and punctuation") << " ,.;!? " << QStringList{};
    }
    void contentTokens()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, tokens);
        QCOMPARE(SearchTokens::contentTokens(text), tokens);
    }

    // Every query token is found among the text's tokens (prefixes as the start of one).
    void queryTokensAreInTheText_data()
    {
        // Single characters at either end of a run, 算 and 年, must each be found as a token or as
        // the start of one.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::newRow("two-character word") << "年度预算报告"
                                            << "预算";
        QTest::newRow("last character of a run") << "年度预算"
                                                 << "算";
        QTest::newRow("first character of a run") << "年度预算"
                                                  << "年";
        QTest::newRow("other letter case") << "The Annual Budget"
                                           << "bUdGeT";
        QTest::newRow("mixed scripts") << "预算2026年度"
                                       << "预算2026年";
        // A line break in the text and a space in the query must normalise alike, or the
        // containment check at the end fails.
        QTest::newRow("phrase over a line end") << "annual\nbudget"
                                                << "annual budget";
    }
    void queryTokensAreInTheText()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        const QStringList tokens = SearchTokens::contentTokens(text);
        const SearchTokens::Query q = SearchTokens::contentQuery(query);
        // An empty query would pass both loops without checking anything, so it is ruled out
        // first.
        QVERIFY(!q.isEmpty());
        for (const QString& t : q.exact)
            QVERIFY2(tokens.contains(t), qPrintable(t));
        for (const QString& p : q.prefixes) {
            const bool found =
                std::any_of(tokens.begin(), tokens.end(), [&](const QString& t) { return t.startsWith(p); });
            QVERIFY2(found, qPrintable(p));
        }
        // Beyond token coverage, the normalised query must be a substring of the normalised text.
        QVERIFY(SearchTokens::normalise(text).contains(SearchTokens::normalise(query)));
    }

    // Name grams: every substring of a name, whatever its characters, has its grams in the name's set.
    void nameGramsCoverEverySubstring_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Chinese") << "2026年度预算（草稿）";
        QTest::newRow("like wildcards and spaces") << "50% of a_b c\\d";
        QTest::newRow("letter case") << "MiXeD CaSe";
        // One character beyond the BMP is written as four UTF-8 bytes between two Chinese
        // characters. QString stores it as two UTF-16 units, so the loops below also try
        // substrings that split it.
        QTest::newRow("beyond the BMP") << QString::fromUtf8("图\xF0\xA0\x80\x80表");
        QTest::newRow("one character") << "x";
    }
    void nameGramsCoverEverySubstring()
    {
        QFETCH(QString, name);
        const QStringList grams = SearchTokens::nameTokens(name);
        // Every substring is tried, upper-cased so that letter case cannot hide a gram. A name of
        // n units gives n(n+1)/2 queries, for example 15 for five units.
        for (qsizetype from = 0; from < name.size(); ++from) {
            for (qsizetype len = 1; from + len <= name.size(); ++len) {
                const SearchTokens::Query q = SearchTokens::nameQuery(name.mid(from, len).toUpper());
                for (const QString& t : q.exact)
                    QVERIFY2(grams.contains(t), qPrintable(name.mid(from, len)));
                for (const QString& p : q.prefixes) {
                    QVERIFY2(std::any_of(grams.begin(), grams.end(), [&](const QString& g) { return g.startsWith(p); }),
                             qPrintable(name.mid(from, len)));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestSearchTokens)
#include "TestSearchTokens.moc"
