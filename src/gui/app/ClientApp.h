#pragma once

// Starts the desktop client: shows the sign-in window and runs the event loop.
int runClient(int argc, char* argv[]);
