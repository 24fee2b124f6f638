#pragma once

#include <QObject>
#include <memory>

class QApplication;
class Db;
class frmLogin;
class frmMain;

// The client's life: the sign-in window first, the main window after a successful sign-in, and the end when the
// sign-in window is closed without signing in or the main window's exit sequence has run. It owns the client's
// database connection (the session's db()), so that the connection ends with it, before the application object.
class ClientApp : public QObject
{
    Q_OBJECT

public:
    ClientApp();
    ~ClientApp() override;

    // What the program sets on its application object before any window: name, quitting, translations.
    static void setUpApplication(QApplication* app);

    // Shows the sign-in window and returns.
    void start();

    frmLogin* loginWindow() const { return m_login.get(); }
    frmMain* mainWindow() const { return m_main.get(); }

Q_SIGNALS:
    // The program should end now.
    void finished();

private:
    void openMainWindow(bool systemMenu);

    std::unique_ptr<Db> m_db;
    std::unique_ptr<frmLogin> m_login;
    std::unique_ptr<frmMain> m_main;
};

// Program entry: creates the application, starts the client and runs the event loop.
int runClient(int argc, char* argv[]);
