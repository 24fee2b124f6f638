#include "TrayBadge.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace TrayBadge {

QIcon withCount(const QIcon& base, int count)
{
    if (count <= 0)
        return base;
    const QString text = count > 99 ? QStringLiteral("99+") : QString::number(count);
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap = base.pixmap(side, side);
        if (pixmap.isNull()) {
            pixmap = QPixmap(side, side);
            pixmap.fill(Qt::transparent);
        }
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(qMax(7, side * (text.size() > 2 ? 5 : 6) / 16));
        painter.setFont(font);
        const int height = qMax(8, side * 9 / 16);
        const int width = qMin(side, qMax(height, painter.fontMetrics().horizontalAdvance(text) + height / 3));
        const QRectF badge(side - width, side - height, width, height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xd9, 0x1e, 0x18));
        painter.drawRoundedRect(badge, height / 2.0, height / 2.0);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, text);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace TrayBadge
