/*
 * Runs one unattended sign-in. It reads the password from a stream and replaces every message box
 * with a handler that prints to standard error. It then starts the client and drives the client's
 * sign-in window from inside the event loop. The exit code is 2 for missing input, 0 when the main
 * window is visible after the sign-in, and 1 otherwise.
 */
#include "gui/main/SignInCheck.h"

#include "gui/app/Prompt.h"
#include "gui/main/ClientApp.h"
#include "gui/main/frmLogin.h"
#include "gui/main/frmMain.h"

#include <QApplication>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

namespace {

// Writes the boxes to standard error and answers them the way that ends the sign-in soonest.
class TerminalPrompt : public Prompt::Handler
{
public:
    // Keeps the text so that run can point to it. Ok boxes get Ok, YesNo gets No and YesNoCancel
    // gets Cancel; the final return covers any value the switch does not name.
    Prompt::Answer message(const Prompt::Request& request) override
    {
        m_last = request.text;
        std::fprintf(stderr, "pelmora: %s\n", qPrintable(request.text));
        switch (request.buttons) {
        case Prompt::Buttons::Ok:
            return Prompt::Answer::Ok;
        case Prompt::Buttons::YesNo:
            return Prompt::Answer::No;
        case Prompt::Buttons::YesNoCancel:
            return Prompt::Answer::Cancel;
        }
        return Prompt::Answer::Ok;
    }
    bool input(const Prompt::Request& request, QString*) override
    {
        std::fprintf(stderr, "pelmora: %s (no answer: cancelled)\n", qPrintable(request.text));
        return false;
    }
    QStringList openFiles(const Prompt::Request&) override { return {}; }
    QString directory(const Prompt::Request&) override { return {}; }

    QString last() const { return m_last; }

private:
    QString m_last;
};

} // namespace

namespace SignInCheck {

int run(const QString& account, QTextStream& input)
{
    QString password = input.readLine();
    // Strips the carriage return that a CRLF line ending leaves, so a password piped from such a
    // file still matches.
    if (password.endsWith(QLatin1Char('\r')))
        password.chop(1);
    if (account.trimmed().isEmpty() || password.isEmpty()) {
        std::fprintf(stderr, "pelmora: --sign-in-check needs an account and, on standard input, its password\n");
        return 2;
    }

    TerminalPrompt prompt;
    // Installed before the client is built, so boxes shown while it starts are printed as well.
    Prompt::setHandler(&prompt);
    int status = 1;
    {
        ClientApp client;
        // Queued, so a finished() emitted inside the exit sequence quits the loop only after that
        // sequence has returned.
        QObject::connect(&client, &ClientApp::finished, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        client.start();
        // Deferred into the running event loop. signInAs returns once the sign-in has been tried,
        // so the main window's visibility tells the outcome. status is captured by reference and
        // read after exec returns.
        QTimer::singleShot(0, &client, [&] {
            client.loginWindow()->signInAs(account, password);
            frmMain* main = client.mainWindow();
            if (main && main->isVisible()) {
                status = 0;
                std::fprintf(stdout, "pelmora: signed in as %s; the main window is up\n", qPrintable(account));
                std::fflush(stdout);
                // Signing out as the exit command would: the exit sequence, then finished().
                main->exitSystem();
                return;
            }
            std::fprintf(stderr, "pelmora: the sign-in of %s did not reach the main window%s\n", qPrintable(account),
                         prompt.last().isEmpty() ? "" : " (see the message above)");
            QCoreApplication::quit();
        });
        QApplication::exec();
    }
    // The inner block ends the client's life before the handler is removed and before prompt
    // itself is destroyed.
    Prompt::setHandler(nullptr);
    return status;
}

} // namespace SignInCheck
