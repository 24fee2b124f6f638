#pragma once

#include <QString>

// Where the client keeps its files. The profile directory is $PELMORA_HOME when set, else the executable's
// directory when it is writable and holds sys.ini (a portable install), else $XDG_DATA_HOME/pelmora. The working
// directories below it are created when missing.
namespace ProfileDirs {
QString profileDir();
// sys.ini: in the profile directory for a portable install or when PELMORA_HOME is set, else in
// $XDG_CONFIG_HOME/pelmora.
QString iniPath();
QString tempWrite();
QString tempRead();
QString tempSave();
QString tempList();
QString tempScann();
QString download();
// Rendered previews of the detail panel (PreviewCache), and the scratch directories that make them.
QString previewCache();
QString tempPreview();
// Creates the working directories; false when one cannot be made.
bool ensureWorkingDirs();
} // namespace ProfileDirs
