#include "search/SearchTokens.h"

#include <QSet>
#include <QStringView>

namespace {

bool isWordChar(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::category(c) == QChar::Mark_NonSpacing ||
           QChar::category(c) == QChar::Mark_SpacingCombining;
}

// Splits text into code points and calls onRun(run, cjk) for each maximal run of word characters, CJK runs
// apart from the others.
template <typename F> void forEachRun(const QString& lowered, F onRun)
{
    const QList<uint> cps = lowered.toUcs4();
    QList<char32_t> run;
    bool runCjk = false;
    auto flush = [&] {
        if (!run.isEmpty())
            onRun(run, runCjk);
        run.clear();
    };
    for (uint u : cps) {
        const char32_t c = u;
        const bool cjk = SearchTokens::isCjk(c);
        if (!cjk && !isWordChar(c)) {
            flush();
            continue;
        }
        if (!run.isEmpty() && cjk != runCjk)
            flush();
        runCjk = cjk;
        run.append(c);
    }
    flush();
}

QString fromCodePoints(const QList<char32_t>& cps, qsizetype from, qsizetype count)
{
    return QString::fromUcs4(cps.constData() + from, count);
}

QString hexUnit(QChar c)
{
    return QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
}

} // namespace

namespace SearchTokens {

bool isCjk(char32_t c)
{
    return (c >= 0x1100 && c <= 0x11FF) || // Hangul Jamo
           (c >= 0x2E80 && c <= 0x2FDF) || // CJK radicals
           (c >= 0x3040 && c <= 0x30FF) || // Hiragana, Katakana
           (c >= 0x3100 && c <= 0x312F) || // Bopomofo
           (c >= 0x3130 && c <= 0x318F) || // Hangul compatibility Jamo
           (c >= 0x31F0 && c <= 0x31FF) || // Katakana extensions
           (c >= 0x3400 && c <= 0x4DBF) || // CJK extension A
           (c >= 0x4E00 && c <= 0x9FFF) || // CJK unified ideographs
           (c >= 0xAC00 && c <= 0xD7AF) || // Hangul syllables
           (c >= 0xF900 && c <= 0xFAFF) || // CJK compatibility ideographs
           (c >= 0x20000 && c <= 0x3134F); // CJK extensions B and beyond
}

QString normalise(const QString& text)
{
    return text.toLower().simplified();
}

QStringList contentTokens(const QString& text)
{
    QSet<QString> seen;
    QStringList out;
    auto add = [&](const QString& t) {
        if (!seen.contains(t)) {
            seen.insert(t);
            out << t;
        }
    };
    forEachRun(text.toLower(), [&](const QList<char32_t>& run, bool cjk) {
        if (!cjk) {
            add(fromCodePoints(run, 0, qMin<qsizetype>(run.size(), kMaxWordLength)));
            return;
        }
        for (qsizetype i = 0; i + 1 < run.size(); ++i)
            add(fromCodePoints(run, i, 2));
        add(fromCodePoints(run, run.size() - 1, 1));
    });
    return out;
}

Query contentQuery(const QString& text)
{
    Query q;
    forEachRun(text.toLower(), [&](const QList<char32_t>& run, bool cjk) {
        if (!cjk) {
            const QString word = fromCodePoints(run, 0, qMin<qsizetype>(run.size(), kMaxWordLength));
            if (!q.exact.contains(word))
                q.exact << word;
            return;
        }
        if (run.size() == 1) {
            const QString c = fromCodePoints(run, 0, 1);
            if (!q.prefixes.contains(c))
                q.prefixes << c;
            return;
        }
        for (qsizetype i = 0; i + 1 < run.size(); ++i) {
            const QString pair = fromCodePoints(run, i, 2);
            if (!q.exact.contains(pair))
                q.exact << pair;
        }
    });
    return q;
}

QStringList nameTokens(const QString& text)
{
    const QString lowered = text.toLower();
    QSet<QString> seen;
    QStringList out;
    for (qsizetype i = 0; i + 1 < lowered.size(); ++i) {
        const QString t = hexUnit(lowered.at(i)) + hexUnit(lowered.at(i + 1));
        if (!seen.contains(t)) {
            seen.insert(t);
            out << t;
        }
    }
    if (!lowered.isEmpty()) {
        const QString last = hexUnit(lowered.back());
        if (!seen.contains(last))
            out << last;
    }
    return out;
}

Query nameQuery(const QString& text)
{
    const QString lowered = text.toLower();
    Query q;
    if (lowered.size() == 1) {
        q.prefixes << hexUnit(lowered.at(0));
        return q;
    }
    for (qsizetype i = 0; i + 1 < lowered.size(); ++i) {
        const QString t = hexUnit(lowered.at(i)) + hexUnit(lowered.at(i + 1));
        if (!q.exact.contains(t))
            q.exact << t;
    }
    return q;
}

} // namespace SearchTokens
