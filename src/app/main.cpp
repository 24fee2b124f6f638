/*
 * Entry point; it hands the arguments to runClient and returns its result.
 */
#include "gui/main/ClientApp.h"

int main(int argc, char* argv[])
{
    return runClient(argc, argv);
}
