#pragma once

#include <QProcess>
#include <QString>

// A private X display with a window manager (Xvfb and openbox), for tests that must see the client as a desktop
// shows it: windows mapped and managed, not the offscreen platform's. Stopped when the object goes.
class XDisplay
{
public:
    XDisplay() = default;
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // False with the reason when Xvfb or openbox is missing or does not start.
    bool start(QString* error);
    // ":N" once started.
    QString name() const { return m_name; }

private:
    QProcess m_server;
    QProcess m_windowManager;
    QString m_name;
};
