#pragma once
// The game application started in a test as the host starts it, and the engine ended after it.

#include "FrameWork/FW_FrameWork/CAppFrameWork.h"

#include <memory>
#include <string>

namespace testsupport {

// The package folder set, a headless view of width x height on the director, and CGameApp
// launched (its launcher script has run). Null when no view can be made.
std::unique_ptr<CAppFrameWork> launchGameApp(const std::string& packageFolder, int width, int height);
// Ends the director and the file utilities; for after the application is gone.
void endEngineAfterApp();

} // namespace testsupport
