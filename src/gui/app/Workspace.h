#pragma once

#include <QMetaObject>
#include <QString>

#include <functional>

class QObject;
class QWidget;

// What a window may ask of the frame it lives in. The main window implements it and installs itself for its
// lifetime; windows call the static helpers, which do nothing (or fall back) when no frame is installed, so a
// window can be built and tested alone and never includes the main window.
class Workspace
{
public:
    virtual ~Workspace();

    // The installed frame, or nullptr.
    static Workspace* current();
    static void install(Workspace* workspace);
    // Clears the installed frame if it is this one.
    static void uninstall(Workspace* workspace);

    // Status line of the frame ("正在加载文档信息.....", "完成").
    static void showWorkStatus(const QString& text);
    // The widget modeless windows are owned by so that closing the window that opened them does not end them:
    // the frame, or the fallback when there is none.
    static QWidget* owner(QWidget* fallback);
    // Ends the client without asking (the account is gone).
    static void exitClient();
    // Brings the frame back from the tray.
    static void raiseFrame();

    virtual QWidget* frameWidget() = 0;
    virtual void setWorkStatus(const QString& text) = 0;
    virtual void exitSystem() = 0;
    virtual void restoreFromTray() = 0;
    virtual void openMessageCentre() = 0;
    // The message centre showing the messages not viewed yet.
    virtual void openUnreadMessages() = 0;
    // The frame's one-second tick: the slot gets the ticks since the last reset.
    virtual QMetaObject::Connection connectTick(QObject* context, std::function<void(int)> slot) = 0;
    virtual void resetTickCount() = 0;
};
