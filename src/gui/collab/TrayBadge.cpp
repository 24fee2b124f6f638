#include "gui/collab/TrayBadge.h"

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
        // Every size is drawn at exactly its size: an icon gives a smaller pixmap where it has no larger one (the
        // style's icons stop at 32), and a badge drawn for 64 pixels on a 32-pixel picture would fall outside it,
        // leaving a plain picture among the badged ones for the tray to choose.
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        const QPixmap picture = base.pixmap(side, side);
        if (!picture.isNull()) {
            const QSize size = picture.deviceIndependentSize().toSize().scaled(side, side, Qt::KeepAspectRatio);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(QRect(QPoint((side - size.width()) / 2, (side - size.height()) / 2), size), picture);
        }
        painter.setRenderHint(QPainter::Antialiasing);
        // The badge takes most of a small icon's height: at 16 pixels a digit needs 8 to be read on a panel.
        const int height = qMax(10, side * 5 / 8);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(text.size() > 2 ? qMax(7, height * 3 / 5) : qMax(8, height * 4 / 5));
        if (text.size() > 2 && side < 20)
            font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
        painter.setFont(font);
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
