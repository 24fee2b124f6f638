#include "ClientApp.h"

#include "ProfileDirs.h"
#include "Prompt.h"
#include "frmLogin.h"
#include "frmMain.h"

#include <QApplication>
#include <memory>

int runClient(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pelmora"));
    // The main window hides to the tray instead of closing; only the exit sequence ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    ProfileDirs::ensureWorkingDirs();

    std::unique_ptr<frmMain> mainWindow;
    frmLogin login;
    QObject::connect(&login, &frmLogin::signedIn, &app, [&mainWindow](bool systemMenu) {
        mainWindow = std::make_unique<frmMain>();
        QObject::connect(mainWindow.get(), &frmMain::exitFinished, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        QString error;
        if (!mainWindow->load(systemMenu, &error))
            Prompt::error(mainWindow.get(), error);
        mainWindow->showMaximized();
    });
    // Closing the login window without signing in ends the program.
    QObject::connect(&login, &QDialog::rejected, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    login.show();
    const int result = app.exec();
    mainWindow.reset();
    return result;
}
