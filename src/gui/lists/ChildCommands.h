#pragma once

#include <QObject>
#include <QStringList>

class ListTag;
class QWidget;

// The command toolbar of the my-folder window: runs a button key on the list's selection, asks its questions,
// calls core and shows the outcome through Prompt. The window reloads its list on reloadRequested and closes on
// closeRequested; the status bar follows workStatusChanged (the main window's panel is set as well).
class ChildCommands : public QObject
{
    Q_OBJECT

public:
    // window: the my-folder window, parent of the boxes and dialogs.
    explicit ChildCommands(QWidget* window);

    // Keys this handler runs.
    static QStringList keys();

    // Runs the command of key. ids: the list's GetListViewSelectID(); names: the display names of those rows in
    // the same order (SelectedNames split at ","); tag: the list's state tag. A command that needs a selection
    // does nothing without one. False for a key this handler does not run.
    bool run(const QString& key, const QString& ids, const QStringList& names, const ListTag& tag);

Q_SIGNALS:
    void reloadRequested();
    void closeRequested();
    void workStatusChanged(const QString& text);

private:
    void importIntoFolder(const ListTag& tag);
    void download(const QString& ids, const QStringList& names);
    void deleteDocuments(const QString& ids, const QString& names);
    void emptyRecycleBin();
    void deleteForGood(const QString& ids, const QString& names);
    void restore(const QString& ids, const QString& names);
    void cancelShares(const QString& ids);
    // fzwd and ydwd: the copy or move window, modal, for the selection.
    void copyOrMove(bool copy, const QString& ids, const QStringList& names);
    void setWorkStatus(const QString& text);

    QWidget* m_window;
};
