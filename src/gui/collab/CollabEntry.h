#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The one way into the share, placement and reminder windows, for the my-folder toolbar (wdgx, drxz, wdtx), the
// detail panel (xzgx, jrxz, xztx) and the document window's menu (wdgx, drxz, wdtx): the compose window gets the
// entry point's notification text, the dialog the id list and the names, and is shown modally.
namespace CollabEntry {

enum class Window { Share, Placement, Reminder };
enum class Caller { MyFolder, DetailPanel, DocumentWindow };

// The window a key opens; false for any other key.
bool windowForKey(const QString& key, Window* window);
// names: the chosen documents' names, each whole (NotificationTexts::namesText puts one a line). Nothing opens
// without ids.
void open(QWidget* parent, Window window, Caller caller, const QString& ids, const QStringList& names);
// open() for a key; false for a key that is not one of the six.
bool openForKey(QWidget* parent, const QString& key, Caller caller, const QString& ids, const QStringList& names);
// Gives the document window's menu items wdgx, drxz and wdtx their dialogs, for the window's document.
void installDocumentCommands();

} // namespace CollabEntry
