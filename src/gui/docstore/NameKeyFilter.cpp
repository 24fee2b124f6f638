/*
 * Key filter that swallows any key press whose text holds a refused character, beeping instead.
 * When asked, it also turns Return or Enter into the enterPressed signal; other events pass on.
 */
#include "gui/docstore/NameKeyFilter.h"

#include <QApplication>
#include <QKeyEvent>

NameKeyFilter::NameKeyFilter(const QString& refused, bool reportEnter, QObject* parent)
    : QObject(parent), m_refused(refused), m_reportEnter(reportEnter)
{
}

QString NameKeyFilter::documentNameCharacters()
{
    return QStringLiteral(".:,?*\\/<>'\"|][");
}

QString NameKeyFilter::scanNameCharacters()
{
    return QStringLiteral(".:,?*\\/<>'\"|");
}

bool NameKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (m_reportEnter && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        Q_EMIT enterPressed();
        return true;
    }
    const QString text = key->text();
    // Every character of the key's text is checked, since one press can yield more than one. A
    // press with empty text, such as an arrow key, passes.
    for (const QChar c : text) {
        if (m_refused.contains(c)) {
            QApplication::beep();
            return true;
        }
    }
    return false;
}
