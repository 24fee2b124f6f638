#include "ClientApp.h"

#include "ProfileDirs.h"

#include <QApplication>
#include <QLabel>

int runClient(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pelmora"));
    ProfileDirs::ensureWorkingDirs();
    QLabel label(QStringLiteral("Pelmora智能办公系统"));
    label.show();
    return app.exec();
}
