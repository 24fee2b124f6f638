/*
 * Runs the my-folder window's toolbar keys. run first drops keys outside keys() and returns false
 * for them. It handles reload, close and import without a selection, then needs a non-empty
 * trimmed id list for the rest. Each command asks its question, calls MyFolderCommands or opens a
 * window, and shows the Outcome through OutcomePrompt. The window hears about changes through the
 * signals: reloadRequested follows each successful change or an accepted copy or move window, and
 * a caption on the status bar follows setWorkStatus. Keys with no branch of their own go to
 * CollabEntry.
 */
#include "gui/lists/ChildCommands.h"

#include "app/Session.h"
#include "data/FolderTrees.h"
#include "gui/app/OutcomePrompt.h"
#include "gui/app/Prompt.h"
#include "gui/app/Workspace.h"
#include "gui/collab/CollabEntry.h"
#include "gui/docstore/frmFileCopy.h"
#include "gui/docstore/frmMoveFile.h"
#include "gui/docstore/frmOpenFile.h"
#include "gui/docstore/frmWddy.h"
#include "lists/ListTag.h"
#include "lists/MyFolderCommands.h"

#include <QPointer>
#include <memory>

ChildCommands::ChildCommands(QWidget* window) : QObject(window), m_window(window) {}

QStringList ChildCommands::keys()
{
    // wdgx, drxz and wdtx have no branch in run and fall through to CollabEntry::openForKey.
    return {QStringLiteral("drwd"),    QStringLiteral("xzwd"), QStringLiteral("scwd"), QStringLiteral("qkwd"),
            QStringLiteral("cdsc"),    QStringLiteral("hywd"), QStringLiteral("cxgx"), QStringLiteral("sxlb"),
            QStringLiteral("exitwin"), QStringLiteral("wdgx"), QStringLiteral("drxz"), QStringLiteral("wdtx"),
            QStringLiteral("fzwd"),    QStringLiteral("ydwd")};
}

bool ChildCommands::run(const QString& key, const QString& ids, const QStringList& names, const ListTag& tag)
{
    // A false return tells the caller that some other handler must run this key.
    if (!keys().contains(key))
        return false;
    if (key == QLatin1String("sxlb")) {
        Q_EMIT reloadRequested();
        return true;
    }
    if (key == QLatin1String("exitwin")) {
        Q_EMIT closeRequested();
        return true;
    }
    if (key == QLatin1String("drwd")) {
        importIntoFolder(tag);
        return true;
    }
    // A command that needs a selection but got none is still reported as handled.
    if (ids.trimmed().isEmpty())
        return true;
    const QString selection = ids.trimmed();
    // Log texts get the names joined with commas; windows get them split one per line.
    const QString logNames = names.join(QLatin1Char(','));
    if (key == QLatin1String("xzwd"))
        download(selection, names);
    else if (key == QLatin1String("scwd"))
        deleteDocuments(selection, logNames);
    else if (key == QLatin1String("qkwd"))
        emptyRecycleBin();
    else if (key == QLatin1String("cdsc"))
        deleteForGood(selection, logNames);
    else if (key == QLatin1String("hywd"))
        restore(selection, logNames);
    else if (key == QLatin1String("cxgx"))
        cancelShares(selection);
    else if (key == QLatin1String("fzwd") || key == QLatin1String("ydwd"))
        copyOrMove(key == QLatin1String("fzwd"), selection, names);
    else
        CollabEntry::openForKey(m_window, key, CollabEntry::Caller::MyFolder, selection, names);
    return true;
}

void ChildCommands::setWorkStatus(const QString& text)
{
    Workspace::showWorkStatus(text);
    Q_EMIT workStatusChanged(text);
}

void ChildCommands::importIntoFolder(const ListTag& tag)
{
    bool ok = false;
    // A missing, non-numeric, zero or negative ClassID opens nothing.
    const qint64 folder = tag.ReadTag(QStringLiteral("ClassID")).toLongLong(&ok);
    if (!ok || folder <= 0)
        return;
    Session& session = Session::instance();
    // A QPointer is used because WA_DeleteOnClose can delete the window while exec runs.
    QPointer<frmWddy> window = new frmWddy(m_window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setTag(QStringLiteral("1"));
    window->addTarget(FolderTrees::FolderPath(session.db(), folder, 1), folder);
    bool imported = false;
    // The lambda writes a local flag by reference. exec blocks until the window closes, and the
    // connection is dropped right after, so no later emission can reach the dead local.
    const QMetaObject::Connection c =
        connect(window, &frmWddy::documentsImported, this, [&imported] { imported = true; });
    window->exec();
    disconnect(c);
    // The new documents show at once.
    if (imported)
        Q_EMIT reloadRequested();
}

void ChildCommands::download(const QString& ids, const QStringList& names)
{
    // Modeless, and owned by the main window so that closing the list does not end a download.
    QWidget* owner = Workspace::owner(m_window);
    auto* window = new frmOpenFile(owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The download window gets the ids as its tag and the names one per line.
    window->setTag(ids);
    window->setFlag(QStringLiteral("1"));
    window->setNames(names.join(QLatin1Char('\n')));
    window->show();
}

void ChildCommands::deleteDocuments(const QString& ids, const QString& names)
{
    Session& session = Session::instance();
    MyFolderCommands commands(session.db(), session.user);
    QString deletable;
    QString error;
    // deletableIds narrows the selection, and a query failure aborts before any status text is
    // shown.
    if (!commands.deletableIds(ids, &deletable, &error)) {
        Prompt::error(m_window, error);
        return;
    }
    // Locked and placed documents are left out without a word.
    if (deletable.isEmpty())
        return;
    setWorkStatus(MyFolderCommands::deletingStatus());
    // Yes deletes for good, No moves to the recycle bin, and Cancel (the default) does nothing.
    // The finished status is set in every one of the three cases.
    const Prompt::Answer answer =
        Prompt::ask(m_window, MyFolderCommands::deleteQuestion(), Prompt::Buttons::YesNoCancel, Prompt::Answer::Cancel);
    if (answer == Prompt::Answer::Yes || answer == Prompt::Answer::No) {
        const Outcome o = answer == Prompt::Answer::Yes ? commands.deleteForGood(deletable, names, true)
                                                        : commands.moveToRecycleBin(deletable, names);
        OutcomePrompt::show(m_window, o);
        if (o.ok())
            Q_EMIT reloadRequested();
    }
    setWorkStatus(MyFolderCommands::finishedStatus());
}

void ChildCommands::emptyRecycleBin()
{
    if (Prompt::ask(m_window, MyFolderCommands::emptyQuestion()) != Prompt::Answer::Yes)
        return;
    Session& session = Session::instance();
    const Outcome o = MyFolderCommands(session.db(), session.user).emptyRecycleBin();
    OutcomePrompt::show(m_window, o);
    if (o.ok())
        Q_EMIT reloadRequested();
}

void ChildCommands::deleteForGood(const QString& ids, const QString& names)
{
    // No is the default answer, so Enter does not delete.
    if (Prompt::ask(m_window, MyFolderCommands::deleteForGoodQuestion(), Prompt::Buttons::YesNo, Prompt::Answer::No) !=
        Prompt::Answer::Yes)
        return;
    Session& session = Session::instance();
    const Outcome o = MyFolderCommands(session.db(), session.user).deleteForGood(ids, names, false);
    OutcomePrompt::show(m_window, o);
    if (o.ok())
        Q_EMIT reloadRequested();
}

void ChildCommands::restore(const QString& ids, const QString& names)
{
    Session& session = Session::instance();
    const Outcome o = MyFolderCommands(session.db(), session.user).restore(ids, names);
    OutcomePrompt::show(m_window, o);
    if (o.ok())
        Q_EMIT reloadRequested();
}

void ChildCommands::cancelShares(const QString& ids)
{
    if (Prompt::ask(m_window, MyFolderCommands::cancelSharesQuestion()) != Prompt::Answer::Yes)
        return;
    Session& session = Session::instance();
    const Outcome o = MyFolderCommands(session.db(), session.user).cancelShares(ids);
    OutcomePrompt::show(m_window, o);
    if (o.ok())
        Q_EMIT reloadRequested();
}

void ChildCommands::copyOrMove(bool copy, const QString& ids, const QStringList& names)
{
    // The dialog is owned here and destroyed when the method returns; both window types share the
    // FolderTargetDialog interface.
    std::unique_ptr<FolderTargetDialog> dialog;
    if (copy)
        dialog = std::make_unique<frmFileCopy>(m_window);
    else
        dialog = std::make_unique<frmMoveFile>(m_window);
    dialog->setTag(ids);
    // These names are joined with CRLF, unlike the newline that download uses.
    dialog->setNames(names.join(QStringLiteral("\r\n")));
    // A moved document leaves the list, a copy may join it.
    if (dialog->exec() == QDialog::Accepted)
        Q_EMIT reloadRequested();
}
