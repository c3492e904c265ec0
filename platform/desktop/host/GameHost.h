#pragma once
// Runs the game on the desktop: storage and device services, the drawing view, the application
// object, the frame loop with window and scripted input, screenshots and the ordered shut-down.

#include "platform/desktop/host/CommandLine.h"

namespace desktop {

// Process exit statuses of gameclient.
constexpr int kExitNormal = 0;       // a normal end: the frames ran, the window closed, the game
                                     // ended itself, SIGINT or SIGTERM
constexpr int kExitFailed = 1;       // the game could not start or failed
constexpr int kExitCommandLine = 2;  // a wrong command line

// Whether a window can be opened on the display the environment names.
bool windowCanOpen(const Options& options);
// Runs the game and returns the exit status.
int runGame(const Options& options);

} // namespace desktop
