#pragma once

#include <QMap>
#include <QObject>
#include <QString>

class QHeaderView;
class QTimer;

// The column widths a user drags in a list, remembered per list in sys.ini (section "columns", the list's name as
// the key, "column:width" pairs) and given back when the list is made again. The automatic widening of a list's
// columns (ListItem::fitColumns) leaves the columns the user sized alone.
class ColumnWidths : public QObject
{
    Q_OBJECT

public:
    // Gives header the remembered widths of listName and remembers the widths the user drags from now on.
    static void remember(QHeaderView* header, const QString& listName);
    // Whether the user sized the column (now or in an earlier session).
    static bool isUserSized(const QHeaderView* header, int column);

    // A list closed within the moment a drag waits for writes it at once.
    ~ColumnWidths() override;

private:
    ColumnWidths(QHeaderView* header, const QString& listName);
    void resized(int column, int newSize);
    void save() const;

    QHeaderView* m_header;
    QString m_listName;
    QMap<int, int> m_widths; // column -> width the user gave it
    QTimer* m_saveTimer;
};
