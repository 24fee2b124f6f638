#pragma once

#include <QString>
#include <QStringList>

// A private-profile file: "[section]" lines, then "key=value" lines. Section and key names compare without
// regard to letter case, the first occurrence wins, values are trimmed and lose one pair of surrounding quotes.
// Rewriting keeps every other line (comments, unknown keys) as it was.
class IniFile
{
public:
    // Reads a file. A missing file is an empty one; false with a reason only when an existing file cannot be read.
    bool load(const QString& path, QString* error = nullptr);

    bool contains(const QString& section, const QString& key) const;
    // The value, or the empty text when the section or key is missing.
    QString value(const QString& section, const QString& key) const;
    // Replaces the key's line in place, adds it at the end of its section, or adds the section at the end of the
    // file. Refuses names or values that would break the line structure.
    bool setValue(const QString& section, const QString& key, const QString& value, QString* error = nullptr);
    // Writes the whole file atomically, creating its directory when needed.
    bool save(const QString& path, QString* error = nullptr) const;

    QString text() const;

private:
    // Index of the key's line within the section, or -1; *sectionEnd gets the index after the section's last
    // non-blank line (-1 when the section is missing).
    int find(const QString& section, const QString& key, int* sectionEnd = nullptr) const;

    QStringList m_lines;
};

// Reads one key of a private-profile file: the empty text when the file or key is missing, at most 254 characters.
QString GetFromINI(const QString& AppName, const QString& KeyName, const QString& FileName);
// Writes one key of a private-profile file; false with a reason when the file cannot be written.
bool WriteToINI(const QString& AppName, const QString& KeyName, const QString& value, const QString& FileName,
                QString* error = nullptr);
