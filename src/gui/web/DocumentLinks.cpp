#include "gui/web/DocumentLinks.h"

#include "app/PortalAddress.h"
#include "app/Session.h"
#include "data/Db.h"
#include "docstore/DocumentRow.h"
#include "gui/docstore/frmOpenFile.h"

#include <QStringList>

namespace DocumentLinks {

frmOpenFile* openAddress(const QString& address, QWidget* parent)
{
    IdList ids;
    if (!PortalAddress::isDocumentLink(address) || !PortalAddress::documentIds(address, &ids))
        return nullptr;
    return openIds(ids.text(), parent);
}

frmOpenFile* openIds(const QString& idList, QWidget* parent)
{
    IdList ids;
    if (!IdList::parse(idList, &ids) || ids.isEmpty())
        return nullptr;
    QList<DocumentRow> rows;
    QString error;
    // A failed read is taken as "nothing found": the window then says so by its empty list.
    DocumentRow::loadList(Session::instance().db(), ids, &rows, &error);
    QStringList found;
    QStringList names;
    for (const DocumentRow& row : rows) {
        found << QString::number(row.id);
        names << row.displayName();
    }
    // Modeless, owned by the main window like the list's open window.
    auto* window = new frmOpenFile(parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setTag(found.isEmpty() ? QStringLiteral("0") : found.join(QLatin1Char(',')));
    window->setNames(names.join(QLatin1Char('\n')));
    window->setFlag(QStringLiteral("1"));
    window->show();
    return window;
}

} // namespace DocumentLinks
