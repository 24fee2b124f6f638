#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

// Answers the modal windows that open, in order: each step names the window's objectName and what to do with it.
// A step may open the next window itself (a nested modal loop runs the script on).
class ModalScript : public QObject
{
public:
    using Act = std::function<void(QWidget*)>;
    explicit ModalScript(QList<QPair<QString, Act>> steps);
    bool finished() const { return m_steps.isEmpty(); }

private:
    void check();

    QList<QPair<QString, Act>> m_steps;
    QTimer m_timer;
    QList<QPointer<QWidget>> m_handled;
};
