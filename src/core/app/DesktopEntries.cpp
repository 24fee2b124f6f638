/*
 * Finds a desktop program by scanning .desktop files in the XDG application folders.
 * findByCategory walks applicationDirs() in order, reads each file's [Desktop Entry] keys with
 * readEntry, drops non-applications and hidden entries, and splits the Exec= command with
 * splitExec before checking that its program exists. The first entry that passes every test is
 * returned, so the folder order and the sorted file order within a folder decide which of several
 * matches wins.
 */
#include "app/DesktopEntries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

namespace DesktopEntries {

namespace {

// The keys of group [Desktop Entry]; localised keys (Name[zh_CN]) are skipped.
QHash<QString, QString> readEntry(const QString& path)
{
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any group header switches the state, so keys of later groups such as desktop actions
            // are never read.
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line with no '=' or one starting with '=' has no key and is skipped.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // The first line for a key wins; a repeated key further down is ignored.
        if (!keys.contains(key))
            keys.insert(key, line.mid(eq + 1).trimmed());
    }
    return keys;
}

bool isTrue(const QString& value)
{
    // Only the word true counts, in any letter case; a missing key gives the empty text and so
    // false.
    return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

QStringList applicationDirs()
{
    QStringList dirs;
    // An unset or empty variable falls back to the default folders of the XDG base directory
    // rules.
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    dirs << home + QStringLiteral("/applications");
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty())
        system = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& d : system.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        dirs << d + QStringLiteral("/applications");
    return dirs;
}

bool splitExec(const QString& exec, QString* program, QStringList* arguments)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    // quoted tracks an open double quote and inWord whether the current word has begun, so that a
    // pair of quotes with nothing between still yields an empty argument. For example,
    // gnome-calculator --mode 'a b' (with double quotes) %U gives the program gnome-calculator and
    // the arguments --mode and a b.
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            // Inside quotes a backslash takes the next character literally; outside quotes a
            // backslash is an ordinary character.
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                word += exec.at(++i);
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inWord = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else if (c == QLatin1Char('%') && i + 1 < exec.size()) {
            const QChar code = exec.at(++i);
            if (code == QLatin1Char('%'))
                word += code;
            inWord = inWord || code == QLatin1Char('%');
        } else {
            word += c;
            inWord = true;
        }
    }
    // An unclosed quote makes the whole value unusable.
    if (quoted)
        return false;
    if (inWord)
        words << word;
    // An empty or all-blank Exec= value has no program.
    if (words.isEmpty())
        return false;
    *program = words.takeFirst();
    *arguments = words;
    return true;
}

bool findByCategory(const QString& category, Entry* out, const QStringList& knownPrograms)
{
    QStringList seen; // an entry in a more important folder hides one of the same name further on
    for (const QString& dir : applicationDirs()) {
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files << it.next();
        files.sort();
        for (const QString& file : files) {
            // The id is the path relative to its folder, subfolders included, and it is by this id
            // that one folder's entry shadows another's.
            const QString id = QDir(dir).relativeFilePath(file);
            if (seen.contains(id))
                continue;
            // The id is marked seen before any test, so a hidden or unusable entry in a more
            // important folder still hides one with the same id further on.
            seen << id;
            const QHash<QString, QString> keys = readEntry(file);
            if (keys.value(QStringLiteral("Type")) != QLatin1String("Application") ||
                isTrue(keys.value(QStringLiteral("Hidden"))) || isTrue(keys.value(QStringLiteral("NoDisplay"))))
                continue;
            const QStringList categories =
                keys.value(QStringLiteral("Categories")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            Entry e;
            e.file = file;
            e.name = keys.value(QStringLiteral("Name"));
            if (!splitExec(keys.value(QStringLiteral("Exec")), &e.program, &e.arguments))
                continue;
            // Known programs are matched by file name, so an Exec= with a full path still matches.
            if (!categories.contains(category) && !knownPrograms.contains(QFileInfo(e.program).fileName()))
                continue;
            const QString found = QStandardPaths::findExecutable(e.program);
            // A program not found on PATH is still accepted when it is an absolute path to an
            // executable file.
            if (found.isEmpty() && !(QDir::isAbsolutePath(e.program) && QFileInfo(e.program).isExecutable()))
                continue;
            // A program found on PATH is replaced by the full path it was found at.
            if (!found.isEmpty())
                e.program = found;
            *out = e;
            return true;
        }
    }
    return false;
}

} // namespace DesktopEntries
