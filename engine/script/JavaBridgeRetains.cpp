/*
 * Counts are kept lazily: a live handle without a map entry counts as 1, and the first retain adds
 * the entry.
 */
#include "engine/script/JavaBridgeRetains.h"

#include "engine/script/LuaStack.h"

namespace engine {

int JavaBridgeRetains::retainCount(int handle) const
{
    if (handle <= 0 || !_stack.hasFunction(handle))
        return 0;
    const auto found = _counts.find(handle);
    return found == _counts.end() ? 1 : found->second;
}

int JavaBridgeRetains::retainLuaFunction(int handle)
{
    const int count = retainCount(handle);
    if (count == 0)
        return 0;
    return _counts[handle] = count + 1;
}

int JavaBridgeRetains::releaseLuaFunction(int handle)
{
    const int count = retainCount(handle) - 1;
    if (count < 0)
        return 0;
    if (count > 0)
        return _counts[handle] = count;
    // From a fresh handle, retain gives 2, release 1, and the next release 0, which drops count
    // and function together.
    _counts.erase(handle);
    _stack.removeFunctionByHandler(handle);
    return 0;
}

} // namespace engine
