#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

class QMimeData;
class QWidget;

// What a folder does with what is dropped on it, shared by the trees and the lists: files and directories from
// the desktop go through the import window, documents dragged out of a list are moved or copied as the move and
// copy windows do. Each call shows its messages over parent.
namespace DroppedOnFolder {

enum class Kind { None, Files, Documents };
// What the data holds; documents of ours come before the file URLs a drag out of a list also offers, and URLs
// count only when one names an existing local file or directory.
Kind kindOf(const QMimeData* data);

// Imports the dropped files and directories into folderId through the import window (its rules, messages,
// progress and cancel), which opens with them and starts at once; a target the user may not import into is
// refused with the import's text. True when something was stored.
bool importFiles(QWidget* parent, const QList<QUrl>& urls, qint64 folderId);

// Moves the documents of the data into folderId, or copies them, with the rights and messages of the move and
// copy commands. True when done.
bool moveDocuments(QWidget* parent, const QMimeData* data, qint64 folderId, bool copy);

} // namespace DroppedOnFolder
