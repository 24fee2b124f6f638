/*
 * Maps the command keys to the share, placement and reminder windows and opens them modally. open
 * writes the notification text for the chosen window into ComposeState's MessageInfo, builds the
 * matching dialog, hands it the trimmed ids and the names, and runs it. installDocumentCommands
 * registers one key per window on frmDocument, so a document window opens them for its own
 * document.
 */
#include "gui/collab/CollabEntry.h"

#include "app/Session.h"
#include "collab/ComposeState.h"
#include "collab/NotificationTexts.h"
#include "gui/collab/frmWDGX.h"
#include "gui/collab/frmWDTX.h"
#include "gui/collab/frmWDXZ.h"
#include "gui/docstore/frmDocument.h"

#include <QDateTime>
#include <memory>

namespace CollabEntry {

bool windowForKey(const QString& key, Window* window)
{
    // Two keys lead to each window; any other key leaves window unset and returns false.
    if (key == QLatin1String("wdgx") || key == QLatin1String("xzgx"))
        *window = Window::Share;
    else if (key == QLatin1String("drxz") || key == QLatin1String("jrxz"))
        *window = Window::Placement;
    else if (key == QLatin1String("wdtx") || key == QLatin1String("xztx"))
        *window = Window::Reminder;
    else
        return false;
    return true;
}

void open(QWidget* parent, Window window, Caller caller, const QString& ids, const QStringList& nameList)
{
    // Blank or whitespace-only ids open nothing and leave MessageInfo as it was.
    if (ids.trimmed().isEmpty())
        return;
    const QString names = NotificationTexts::namesText(nameList);
    const CurrentUser& user = Session::instance().user;
    // A reference, so each case below replaces the shared MessageInfo before its dialog is built;
    // the reminder text takes the current time instead of the names.
    QString& text = ComposeState::instance().MessageInfo;
    std::unique_ptr<CollabDialog> dialog;
    switch (window) {
    case Window::Share:
        text = NotificationTexts::share(user.xm, user.usercode, names,
                                        caller == Caller::DetailPanel ? NotificationTexts::SharePlace::DetailPanel
                                                                      : NotificationTexts::SharePlace::MyFolder);
        dialog = std::make_unique<frmWDGX>(parent);
        break;
    case Window::Placement:
        text = NotificationTexts::placement(user.xm, user.usercode, names);
        dialog = std::make_unique<frmWDXZ>(parent);
        break;
    case Window::Reminder:
        text = NotificationTexts::reminder(user.xm, user.usercode, QDateTime::currentDateTime());
        dialog = std::make_unique<frmWDTX>(parent);
        break;
    }
    dialog->setTag(ids.trimmed());
    dialog->setNames(names);
    // The unique_ptr destroys the dialog once exec returns, whether it was accepted or rejected.
    dialog->exec();
}

bool openForKey(QWidget* parent, const QString& key, Caller caller, const QString& ids, const QStringList& names)
{
    Window window;
    if (!windowForKey(key, &window))
        return false;
    open(parent, window, caller, ids, names);
    return true;
}

void installDocumentCommands()
{
    // Only the first key of each pair is registered here; the other keys are reached only through
    // openForKey.
    for (const char* key : {"wdgx", "drxz", "wdtx"}) {
        const QString k = QLatin1String(key);
        frmDocument::setCommand(k, [k](frmDocument* w) {
            // Shares, placements and reminders belong to the document, whichever of its versions is open.
            openForKey(w, k, Caller::DocumentWindow, QString::number(w->documentId()),
                       {NotificationTexts::documentNameText(w->fileName(), w->fileExtName())});
        });
    }
}

} // namespace CollabEntry
