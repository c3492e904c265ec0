#pragma once
// Runs the game on the desktop: storage and device services, the drawing view, the application
// object, the frame loop with window and scripted input, screenshots and the ordered shut-down.

#include "platform/desktop/host/CommandLine.h"

namespace desktop {

// Returns the process exit status: 0 after a normal end, 1 when the game could not start.
int runGame(const Options& options);

} // namespace desktop
