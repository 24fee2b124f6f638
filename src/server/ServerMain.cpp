/*
 * Starts the server process. It parses the command line and takes the configuration file from
 * --config, or else from an environment variable, then loads the settings. It installs the
 * configuration page, the portal and the activation page, starts listening, starts the background
 * indexer and runs the Qt event loop. Any failure before the loop prints one line to standard
 * error and exits with status 1.
 */
#include "ServerMain.h"

#include "ActivationPage.h"
#include "BackgroundIndexer.h"
#include "ConfigPage.h"
#include "PelmoraServer.h"
#include "Portal.h"
#include "app/ServerSettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace {
// Every refusal exits with status 1; only help exits 0 without starting anything.
int refuse(const QString& reason)
{
    std::fprintf(stderr, "pelmora-server: %s\n", qPrintable(reason));
    return 1;
}
} // namespace

int serverMain(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pelmora-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serves the Pelmora configuration page and portal."));
    parser.addHelpOption();
    const QCommandLineOption config(QStringLiteral("config"), QStringLiteral("The configuration file."),
                                    QStringLiteral("FILE"));
    parser.addOption(config);
    if (!parser.parse(app.arguments()))
        return refuse(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));

    QString path = parser.value(config);
    if (path.isEmpty())
        path = qEnvironmentVariable("PELMORA_SERVER_CONFIG");
    if (path.isEmpty())
        return refuse(QStringLiteral("no configuration file: use --config FILE"));

    ServerSettings settings;
    QString error;
    if (!settings.load(path, &error))
        return refuse(error);

    PelmoraServer server(settings);
    ConfigPage configPage(settings);
    configPage.install(server);
    Portal portal(settings);
    portal.install(server);
    ActivationPage activation(settings);
    activation.install(server);
    if (!server.start(&error))
        return refuse(error);
    // The indexer starts only after the server listens, so a failed start never starts it.
    BackgroundIndexer indexer(settings.database, settings.indexInterval);
    indexer.start();
    std::fprintf(stdout, "pelmora-server listening on %s\n", qPrintable(server.baseUrl()));
    // Flushed at once, so the line appears even when standard output is piped and buffered.
    std::fflush(stdout);
    return app.exec();
}
