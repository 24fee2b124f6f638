#pragma once

// Runs pelmora-server with the process arguments; returns its exit status.
int serverMain(int argc, char* argv[]);
