#pragma once

#include <QFrame>

class QLabel;
class QTimer;

// One popup of the notifier: a small frameless window that stays on top without taking the focus, with a title,
// the text and a close button. A click anywhere else on it reports clicked(); the close button, or the time
// running out (when one is set), reports dismissed().
class NotificationPopup : public QFrame
{
    Q_OBJECT

public:
    NotificationPopup(const QString& title, const QString& text, int showMs, QWidget* parent = nullptr);

    // Size of every popup, so that stacked ones do not cover each other.
    static QSize popupSize();
    QString text() const;
    void setText(const QString& text);
    // Simulates a click on the body (tests and keyboard use).
    void click() { Q_EMIT clicked(); }

Q_SIGNALS:
    void clicked();
    void dismissed();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_text;
    QTimer* m_timer = nullptr;
    int m_showMs;
};
