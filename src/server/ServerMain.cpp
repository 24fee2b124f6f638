#include "ServerMain.h"

#include <QCoreApplication>
#include <cstdio>

int serverMain(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::fprintf(stderr, "pelmora-server: not configured\n");
    return 1;
}
