#pragma once

#include <QString>
#include <QStringList>

// Programs of the desktop found through their desktop entries (*.desktop files under the applications folders
// of $XDG_DATA_HOME and $XDG_DATA_DIRS).
namespace DesktopEntries {

struct Entry
{
    QString file;          // the .desktop file
    QString name;          // Name=
    QString program;       // the command's program
    QStringList arguments; // the command's arguments, field codes removed
};

// The folders searched, most important first.
QStringList applicationDirs();
// The first application entry whose Categories include `category` (e.g. "Calculator"), or whose program is one of
// `knownPrograms` (file names: entries often list only a wider category), that is not hidden and whose program can
// be found. False when there is none.
bool findByCategory(const QString& category, Entry* out, const QStringList& knownPrograms = {});
// Splits an Exec= value into program and arguments: quoting and escapes as the desktop entry format has them,
// field codes (%f, %u, ...) dropped, "%%" kept as "%". False when the value cannot be split.
bool splitExec(const QString& exec, QString* program, QStringList* arguments);

} // namespace DesktopEntries
