/*
 * Hands the process arguments to serverMain and exits with its status.
 */
#include "ServerMain.h"

int main(int argc, char* argv[])
{
    return serverMain(argc, argv);
}
