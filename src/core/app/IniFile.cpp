/*
 * Keeps a private-profile file as its list of lines, so reads and writes work on the text itself.
 * load fills m_lines, and find locates a key inside the first section of a given name. value and
 * setValue build on find, while text and save write the lines back with a newline after each one.
 * Every line that setValue does not touch goes back unchanged.
 */
#include "app/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// A "[name]" line gives the trimmed name.
bool sectionLine(const QString& trimmedLine, QString* name)
{
    if (!trimmedLine.startsWith(QLatin1Char('[')))
        return false;
    // A header without a closing bracket still counts, with the rest of the line as its name: [web
    // names web.
    const int close = trimmedLine.indexOf(QLatin1Char(']'));
    *name = (close < 0 ? trimmedLine.mid(1) : trimmedLine.mid(1, close - 1)).trimmed();
    return true;
}

bool keyLine(const QString& line, QString* key, QString* value)
{
    const QString t = line.trimmed();
    // Blank lines, ';' comments and section headers are not keys, and neither is a line without
    // '='.
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('[')))
        return false;
    const int eq = t.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    *key = t.left(eq).trimmed();
    QString v = t.mid(eq + 1).trimmed();
    // A value wrapped in a matching pair of double or single quotes loses them; a value whose
    // opening and closing marks differ keeps both.
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    *value = v;
    return true;
}

bool breaksLine(const QString& text)
{
    // A NUL character is refused along with CR and LF.
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) || text.contains(QChar(0));
}

} // namespace

bool IniFile::load(const QString& path, QString* error)
{
    // Cleared first, so a missing file leaves an empty file and a failed read keeps nothing from
    // an earlier load.
    m_lines.clear();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    QString text = QString::fromUtf8(file.readAll());
    // A UTF-8 byte order mark would otherwise become part of the first line.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    m_lines = text.split(QLatin1Char('\n'));
    for (QString& line : m_lines) {
        // Files with CR LF line ends are read as if they used LF; text() writes LF only.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // The empty piece after a final newline is dropped, so text() does not add a blank line on
    // each round trip.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    return true;
}

int IniFile::find(const QString& sectionName, const QString& keyName, int* sectionEnd) const
{
    // Names are stored and read trimmed, so they are looked up trimmed too.
    const QString section = sectionName.trimmed();
    const QString key = keyName.trimmed();
    bool inSection = false;
    bool seen = false;
    // end follows the last non-blank line of the section, starting just after its header, so that
    // a new key goes before the blank lines separating it from the next section. With lines
    // '[web]', 'a=1', '' and '[x]' at indexes 0 to 3, a missing key in web gives end 2.
    int end = -1;
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString t = m_lines.at(i).trimmed();
        QString name;
        if (sectionLine(t, &name)) {
            if (seen)
                break; // only the first section of that name counts
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection) {
                seen = true;
                end = i + 1;
            }
            continue;
        }
        // Lines before the first header and lines in other sections are passed over.
        if (!inSection)
            continue;
        if (!t.isEmpty())
            end = i + 1;
        QString k;
        QString v;
        // keyLine trims the raw line itself, so indented keys are found too.
        if (keyLine(m_lines.at(i), &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0) {
            if (sectionEnd)
                *sectionEnd = end;
            return i;
        }
    }
    if (sectionEnd)
        *sectionEnd = end;
    return -1;
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    return find(section, key) >= 0;
}

QString IniFile::value(const QString& section, const QString& key) const
{
    const int i = find(section, key);
    if (i < 0)
        return QString();
    QString k;
    QString v;
    keyLine(m_lines.at(i), &k, &v);
    return v;
}

bool IniFile::setValue(const QString& section, const QString& key, const QString& value, QString* error)
{
    // A key holding '=' would split differently when read back, and a section holding ']' would
    // end early.
    if (section.trimmed().isEmpty() || key.trimmed().isEmpty() || key.contains(QLatin1Char('=')) ||
        section.contains(QLatin1Char(']')) || breaksLine(section) || breaksLine(key) || breaksLine(value)) {
        if (error)
            *error = QStringLiteral("a configuration name or value may not hold a line break");
        return false;
    }
    // Such a line would read back as a comment or a section, and the key would be lost.
    if (key.trimmed().startsWith(QLatin1Char(';')) || key.trimmed().startsWith(QLatin1Char('['))) {
        if (error)
            *error = QStringLiteral("a configuration key may not start with \";\" or \"[\"");
        return false;
    }
    // The value is written as given; value() trims it and removes one pair of quotes when reading
    // it back.
    const QString line = key.trimmed() + QLatin1Char('=') + value;
    int end = -1;
    const int i = find(section, key.trimmed(), &end);
    if (i >= 0) {
        // The old line is replaced whole, so any blanks or quotes it had around its value are
        // dropped.
        m_lines[i] = line;
    } else if (end >= 0) {
        m_lines.insert(end, line);
    } else {
        // A blank line separates the new section from the last one, unless the file is empty or
        // already ends with a blank line.
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines.append(QString());
        m_lines.append(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        m_lines.append(line);
    }
    return true;
}

QString IniFile::text() const
{
    QString out;
    for (const QString& line : m_lines)
        out += line + QLatin1Char('\n');
    return out;
}

bool IniFile::save(const QString& path, QString* error) const
{
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("cannot create the directory %1").arg(QDir::toNativeSeparators(dir));
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    file.write(text().toUtf8());
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

QString GetFromINI(const QString& AppName, const QString& KeyName, const QString& FileName)
{
    IniFile ini;
    // A file that cannot be read reads as empty, just like a missing one.
    if (!ini.load(FileName))
        return QString();
    // The system call fills a 255-character buffer, so at most 254 characters come back.
    return ini.value(AppName, KeyName).left(254);
}

bool WriteToINI(const QString& AppName, const QString& KeyName, const QString& value, const QString& FileName,
                QString* error)
{
    IniFile ini;
    // The calls run in order and stop at the first failure, so an existing file that cannot be
    // read is never overwritten.
    return ini.load(FileName, error) && ini.setValue(AppName, KeyName, value, error) && ini.save(FileName, error);
}
