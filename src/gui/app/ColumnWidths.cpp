#include "gui/app/ColumnWidths.h"

#include "app/IniFile.h"
#include "app/ProfileDirs.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QStringList>
#include <QTimer>

namespace {
const QString kSection = QStringLiteral("columns");
}

void ColumnWidths::remember(QHeaderView* header, const QString& listName)
{
    new ColumnWidths(header, listName);
}

bool ColumnWidths::isUserSized(const QHeaderView* header, int column)
{
    const auto* widths = header->findChild<ColumnWidths*>(QString(), Qt::FindDirectChildrenOnly);
    return widths && widths->m_widths.contains(column);
}

ColumnWidths::ColumnWidths(QHeaderView* header, const QString& listName)
    : QObject(header), m_header(header), m_listName(listName), m_saveTimer(new QTimer(this))
{
    const QString stored = GetFromINI(kSection, listName, ProfileDirs::iniPath());
    for (const QString& pair : stored.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool columnOk = false, widthOk = false;
        const int column = pair.section(QLatin1Char(':'), 0, 0).toInt(&columnOk);
        const int width = pair.section(QLatin1Char(':'), 1, 1).toInt(&widthOk);
        // A file edited by hand or from another version: only what fits this list.
        if (columnOk && widthOk && column >= 0 && column < header->count() && width > 0 && width < 10000) {
            m_widths.insert(column, width);
            header->resizeSection(column, width);
        }
    }
    // A drag sends many sizes; the last one is written once the hand rests.
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(400);
    connect(m_saveTimer, &QTimer::timeout, this, &ColumnWidths::save);
    connect(header, &QHeaderView::sectionResized, this,
            [this](int column, int, int newSize) { resized(column, newSize); });
}

ColumnWidths::~ColumnWidths()
{
    if (m_saveTimer->isActive())
        save();
}

void ColumnWidths::resized(int column, int newSize)
{
    // Only the user's drags (and double clicks on a divider) count: the list's own fitting happens with no
    // button held.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton) || newSize <= 0)
        return;
    m_widths.insert(column, newSize);
    m_saveTimer->start();
}

void ColumnWidths::save() const
{
    QStringList pairs;
    for (auto it = m_widths.cbegin(); it != m_widths.cend(); ++it)
        pairs << QStringLiteral("%1:%2").arg(it.key()).arg(it.value());
    WriteToINI(kSection, m_listName, pairs.join(QLatin1Char(',')), ProfileDirs::iniPath());
}
