#include "ClientApp.h"

#include "ProfileDirs.h"
#include "Prompt.h"
#include "Translations.h"
#include "frmLogin.h"
#include "frmMain.h"

#include <QApplication>
#include <QScreen>

ClientApp::ClientApp() = default;

ClientApp::~ClientApp()
{
    // The main window goes first: it still reads the session while closing.
    m_main.reset();
    m_login.reset();
}

void ClientApp::start()
{
    m_login = std::make_unique<frmLogin>();
    connect(m_login.get(), &frmLogin::signedIn, this, &ClientApp::openMainWindow);
    // Closed without signing in.
    connect(m_login.get(), &QDialog::rejected, this, &ClientApp::finished);
    m_login->show();
}

void ClientApp::openMainWindow(bool systemMenu)
{
    m_main = std::make_unique<frmMain>();
    connect(m_main.get(), &frmMain::exitFinished, this, &ClientApp::finished);
    QString error;
    if (!m_main->load(systemMenu, &error))
        Prompt::error(m_main.get(), error);
    // Without a window manager "maximised" means nothing; the screen's size stands in for it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_main->setGeometry(screen->availableGeometry());
    m_main->showMaximized();
}

void ClientApp::setUpApplication(QApplication* app)
{
    QApplication::setApplicationName(QStringLiteral("pelmora"));
    // The main window hides to the tray instead of closing; only the exit sequence ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own texts (standard buttons, file dialogs) in the language of the client's texts.
    Translations::installForDesktop(app);
}

int runClient(int argc, char* argv[])
{
    QApplication app(argc, argv);
    ClientApp::setUpApplication(&app);
    ProfileDirs::ensureWorkingDirs();
    ClientApp client;
    QObject::connect(&client, &ClientApp::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    client.start();
    return app.exec();
}
