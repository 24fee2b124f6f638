#include "ModalScript.h"

#include <QApplication>

ModalScript::ModalScript(QList<QPair<QString, Act>> steps) : m_steps(std::move(steps))
{
    connect(&m_timer, &QTimer::timeout, this, [this] { check(); });
    m_timer.start(20);
}

void ModalScript::check()
{
    QWidget* w = QApplication::activeModalWidget();
    if (!w || m_steps.isEmpty() || w->objectName() != m_steps.first().first)
        return;
    for (const QPointer<QWidget>& done : std::as_const(m_handled))
        if (done == w)
            return;
    m_handled << w;
    const Act act = m_steps.takeFirst().second;
    // Run outside this timer's handler: a timer does not fire again while its handler runs, and the act may open
    // the next modal window.
    QPointer<QWidget> target(w);
    QTimer::singleShot(0, this, [act, target] {
        if (target)
            act(target);
    });
}
