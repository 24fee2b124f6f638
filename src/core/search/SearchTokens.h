#pragma once

#include <QString>
#include <QStringList>

// How texts become index tokens. Content: Chinese, Japanese and Korean runs give their overlapping character
// pairs and, for the run's last character, the character alone (so that a one-character query finds it as a
// prefix); everything else gives lower-cased words of letters and digits. Names: overlapping pairs of every
// UTF-16 unit of the lower-cased text, spaces and punctuation included, written as hexadecimal so that any name
// fits the index; a substring of a name always has all its pairs in the name's set.
namespace SearchTokens {

// Longest word kept whole; a longer one is cut, in the index and in queries alike.
constexpr int kMaxWordLength = 60;

// The text as it is stored and compared for phrases: lower-cased, whitespace runs as one space, trimmed.
QString normalise(const QString& text);

// The distinct tokens of a document's text (already normalised or not).
QStringList contentTokens(const QString& text);

// A query's tokens: every document containing the query holds all of exact and, for each of prefixes, some token
// starting with it.
struct Query
{
    QStringList exact;
    QStringList prefixes;
    bool isEmpty() const { return exact.isEmpty() && prefixes.isEmpty(); }
};
Query contentQuery(const QString& text);

// The distinct pair tokens of a name (file name and keywords).
QStringList nameTokens(const QString& text);
// The tokens every name containing text holds (a one-unit text gives one prefix).
Query nameQuery(const QString& text);

// True for the characters indexed by pairs.
bool isCjk(char32_t c);

} // namespace SearchTokens
