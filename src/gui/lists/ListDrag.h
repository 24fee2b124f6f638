#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QStringList>
#include <functional>

class QMimeData;
class QTreeWidget;

// Drag and drop of a personal list: the selected documents are dragged out, onto a folder of the personal tree
// (moved or copied there) or to the desktop (a copy of each document's current version, written when the
// desktop asks for it); files and directories dropped on the list are imported into the list's folder.
class ListDrag : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        std::function<QList<qint64>()> selectedIds;
        std::function<QStringList()> selectedNames;
        // The list's personal folder, 0 when it shows none (special lists, the recycle bin).
        std::function<qint64()> folderId;
        // After a drop stored something, or a drag moved documents away.
        std::function<void()> reload;
    };

    static ListDrag* attach(QTreeWidget* list, Hooks hooks);

    // What a drag of these documents carries: the documents for our own folders, and file URLs that write each
    // document's current version into the profile's export folder (with the download log lines) only when a
    // drop target reads them.
    static QMimeData* mimeData(const QList<qint64>& ids, const QStringList& names);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ListDrag(QTreeWidget* list, Hooks hooks);
    void startDrag();

    QTreeWidget* m_list;
    Hooks m_hooks;
    QPoint m_pressPos;
    bool m_takesDrop = false; // the drag now over the list holds desktop files
};
