#pragma once
// Script errors that the scripts did not handle themselves: each distinct text is logged once as
// "[LUA ERROR] ..." and kept for the game's error reporter; the same text again (a failing
// per-frame handler) is counted instead of logged, and the count is logged when another error
// comes or the count is asked to be written.

#include <string>

namespace engine {

// Notes an error message (without the "[LUA ERROR] " prefix).
void noteScriptError(const std::string& message);

// The latest distinct error not yet taken, for a reporter that runs once per frame.
bool takePendingScriptError(std::string& message);
// Unhandled script errors noted since start, repeats included.
unsigned long scriptErrorCount();
// Logs how often the last error repeated since it was logged, if it did.
void logScriptErrorRepeats();
// Forgets everything (a new VM, tests).
void resetScriptErrors();

} // namespace engine
