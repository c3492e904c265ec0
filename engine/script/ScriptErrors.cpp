/*
 * Filters repeated errors through one process-wide record: a new text is logged and marked
 * pending, the same text again just counts.
 */
#include "engine/script/ScriptErrors.h"

#include "engine/base/Log.h"

namespace engine {

namespace {

// Script errors happen on the main thread only, like every call into the VM.
struct ScriptErrorState {
    std::string last;
    unsigned long repeats = 0;
    unsigned long total = 0;
    bool pending = false;
};

ScriptErrorState& state()
{
    static ScriptErrorState errors;
    return errors;
}

} // namespace

void noteScriptError(const std::string& message)
{
    ScriptErrorState& errors = state();
    ++errors.total;
    // `last` starts empty, so the total keeps an empty first message from passing for a repeat.
    if (message == errors.last && errors.total > 1) {
        ++errors.repeats;
        return;
    }
    // Comes before `last` changes, so the count follows the error it belongs to.
    logScriptErrorRepeats();
    errors.last = message;
    errors.pending = true;
    logError("[LUA ERROR] %s", message.c_str());
}

bool takePendingScriptError(std::string& message)
{
    ScriptErrorState& errors = state();
    if (!errors.pending)
        return false;
    errors.pending = false;
    message = errors.last;
    return true;
}

unsigned long scriptErrorCount() { return state().total; }

void logScriptErrorRepeats()
{
    ScriptErrorState& errors = state();
    if (errors.repeats == 0)
        return;
    // An error seen five times is logged once, then as 4 more.
    logError("[LUA ERROR] the error above happened %lu more time%s", errors.repeats, errors.repeats == 1 ? "" : "s");
    errors.repeats = 0;
}

void resetScriptErrors() { state() = ScriptErrorState(); }

} // namespace engine
