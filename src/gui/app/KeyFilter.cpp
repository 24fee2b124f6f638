#include "gui/app/KeyFilter.h"

#include <QApplication>
#include <QKeyEvent>

bool KeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Whoever acts on Enter does so first; the key itself is refused like any other.
        Q_EMIT enterPressed(watched);
        QApplication::beep();
        return true;
    }
    if (key->key() == Qt::Key_Backspace)
        return false;
    const QString text = key->text();
    if (text.isEmpty() || (key->modifiers() & Qt::ControlModifier))
        return false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!allowed) {
            if (c.isPrint() || c == QLatin1Char(' ') || u >= 128) {
                QApplication::beep();
                return true;
            }
            return false; // control characters such as Tab keep their meaning
        }
    }
    return false;
}
