/*
 * Runs the command-line tool. It builds a Qt core application, loads the translations, and hands
 * the arguments after the program name and the three standard streams to Ctl::run, whose status it
 * returns.
 */
#include "Ctl.h"
#include "app/Translations.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Messages in the desktop's language, as the client's.
    Translations::installForDesktop(&app);
    QTextStream in(stdin);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int status = Ctl::run(app.arguments().mid(1), in, out, err);
    // Both streams are flushed before returning, so buffered text is written out before the
    // process ends.
    out.flush();
    err.flush();
    return status;
}
