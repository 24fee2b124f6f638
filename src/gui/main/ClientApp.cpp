#include "gui/main/ClientApp.h"

#include "app/ProfileDirs.h"
#include "app/Session.h"
#include "app/Translations.h"
#include "data/Db.h"
#include "gui/app/Prompt.h"
#include "gui/main/SignInCheck.h"
#include "gui/main/frmLogin.h"
#include "gui/main/frmMain.h"
#include "gui/web/WebEngineSetup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QScreen>
#include <QTextStream>
#include <cstdio>

ClientApp::ClientApp() : m_db(std::make_unique<Db>())
{
    // The sign-in window opens it; every window then works through the session.
    Session::instance().setDb(m_db.get());
}

ClientApp::~ClientApp()
{
    // The windows go first: they still read the session while closing. The connection follows while the
    // application object, whose table of connections closing needs, still exists.
    m_main.reset();
    m_login.reset();
    Session& session = Session::instance();
    if (session.hasDb() && &session.db() == m_db.get())
        session.setDb(nullptr);
    m_db.reset();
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
    // The installed desktop entry and icon (pelmora.desktop, hicolor "pelmora"): Wayland matches windows to the
    // entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("pelmora"));
    if (QIcon::hasThemeIcon(QStringLiteral("pelmora")))
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("pelmora")));
    // The main window hides to the tray instead of closing; only the exit sequence ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own texts (standard buttons, file dialogs) in the language of the client's texts.
    Translations::installForDesktop(app);
}

int runClient(int argc, char* argv[])
{
    WebEngineSetup::beforeApplication();
    QApplication app(argc, argv);
    ClientApp::setUpApplication(&app);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Pelmora document management client."));
    parser.addHelpOption();
    const QCommandLineOption signInCheck(
        QStringLiteral("sign-in-check"),
        QStringLiteral("Sign in as ACCOUNT with the password read from standard input, without showing any message "
                       "box; exit 0 once the main window is up, 1 with the reason otherwise."),
        QStringLiteral("ACCOUNT"));
    parser.addOption(signInCheck);
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "pelmora: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    ProfileDirs::ensureWorkingDirs();
    if (parser.isSet(signInCheck)) {
        QTextStream input(stdin);
        return SignInCheck::run(parser.value(signInCheck), input);
    }
    ClientApp client;
    QObject::connect(&client, &ClientApp::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    client.start();
    return app.exec();
}
