#pragma once

#include "lists/ListRow.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

// One loaded page of the my-folder list and the pager's numbers.
struct ListPage
{
    QList<ListRow> rows;
    qint64 page = 0;  // the shown page, 0 for an empty list
    qint64 pages = 0; // page count
    qint64 count = 0; // matching documents
    QString error;    // why the list is empty when it could not be loaded (the window shows it empty, silently)

    bool ok() const { return error.isEmpty(); }
    // "当前第" + page + "/" + pages + "页，共有" + count + "条记录。"
    QString statusText() const
    {
        return QCoreApplication::translate("ListPage", "当前第%1/%2页，共有%3条记录。").arg(page).arg(pages).arg(count);
    }
};
