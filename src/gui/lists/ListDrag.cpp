#include "gui/lists/ListDrag.h"

#include "app/Session.h"
#include "docstore/DocumentDrop.h"
#include "gui/app/Prompt.h"
#include "gui/docstore/DroppedOnFolder.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <memory>

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

// The documents are written out at the first request for their URLs: a drag onto one of our folders never asks,
// and writes nothing.
class DocumentDragData : public QMimeData
{
public:
    DocumentDragData(const QList<qint64>& ids, const QStringList& names) : m_ids(ids)
    {
        setData(DocumentDrop::documentsFormat(), DocumentDrop::encodeDocuments(ids, names));
    }

    QStringList formats() const override { return QMimeData::formats() << kUriList; }
    bool hasFormat(const QString& format) const override { return format == kUriList || QMimeData::hasFormat(format); }
    const QString& error() const { return m_error; }

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override
    {
        if (format != kUriList)
            return QMimeData::retrieveData(format, type);
        if (!m_exported) {
            m_exported = true;
            Session& session = Session::instance();
            QStringList paths;
            const Outcome o = DocumentDrop::exportDocuments(session.db(), session.user, m_ids, &paths);
            if (o.ok()) {
                for (const QString& path : paths)
                    m_urls << QUrl::fromLocalFile(path);
            } else {
                m_error = o.message;
            }
        }
        if (type.id() == QMetaType::QByteArray) {
            QByteArray text;
            for (const QUrl& url : m_urls)
                text += url.toEncoded() + "\r\n";
            return text;
        }
        QVariantList urls;
        for (const QUrl& url : m_urls)
            urls << url;
        return urls;
    }

private:
    QList<qint64> m_ids;
    mutable bool m_exported = false;
    mutable QList<QUrl> m_urls;
    mutable QString m_error;
};

} // namespace

ListDrag* ListDrag::attach(QTreeWidget* list, Hooks hooks)
{
    return new ListDrag(list, std::move(hooks));
}

ListDrag::ListDrag(QTreeWidget* list, Hooks hooks) : QObject(list), m_list(list), m_hooks(std::move(hooks))
{
    // A press on a selected row keeps the others selected until the release, so several rows can be dragged;
    // the drag itself is ours (startDrag), never the view's.
    m_list->setDragEnabled(true);
    m_list->setAcceptDrops(true);
    m_list->viewport()->setAcceptDrops(true);
    m_list->viewport()->installEventFilter(this);
}

QMimeData* ListDrag::mimeData(const QList<qint64>& ids, const QStringList& names)
{
    return new DocumentDragData(ids, names);
}

void ListDrag::startDrag()
{
    const QList<qint64> ids = m_hooks.selectedIds ? m_hooks.selectedIds() : QList<qint64>();
    if (ids.isEmpty())
        return;
    auto* data =
        static_cast<DocumentDragData*>(mimeData(ids, m_hooks.selectedNames ? m_hooks.selectedNames() : QStringList()));
    QPointer<QWidget> window = m_list->window();
    QPointer<QDrag> drag = new QDrag(m_list);
    drag->setMimeData(data);
    // Nothing is taken away here whatever the target did: a move onto a folder of ours is the folder's work.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // Shown once the desktop's drag is over (the list may have gone meanwhile, and the drag's data with it).
    const QString error = drag ? data->error() : QString();
    if (!error.isEmpty() && window)
        Prompt::error(window, error);
}

bool ListDrag::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_list->viewport())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        m_pressPos = static_cast<QMouseEvent*>(event)->position().toPoint();
        return false;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!(mouse->buttons() & Qt::LeftButton) ||
            (mouse->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return false;
        // The press selected its row (a press on an unselected row selects it before this filter sees a move).
        const QTreeWidgetItem* item = m_list->itemAt(m_pressPos);
        if (!item || !item->isSelected())
            return false;
        startDrag();
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // Read once per drag: a desktop's data is fetched from the other program at every look.
        if (event->type() == QEvent::DragEnter)
            m_takesDrop = DroppedOnFolder::kindOf(drop->mimeData()) == DroppedOnFolder::Kind::Files;
        // Only files from the desktop: documents of a list are moved on the tree's folders.
        if (!m_takesDrop) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (event->type() != QEvent::Drop)
            return true;
        const QList<QUrl> urls = drop->mimeData()->urls();
        const qint64 folder = m_hooks.folderId ? m_hooks.folderId() : 0;
        QPointer<QTreeWidget> list = m_list;
        QTimer::singleShot(0, this, [this, list, urls, folder] {
            if (list && DroppedOnFolder::importFiles(list->window(), urls, folder) && m_hooks.reload)
                m_hooks.reload();
        });
        return true;
    }
    default:
        return false;
    }
}
