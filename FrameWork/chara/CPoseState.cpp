/*
 * Guards a pose number: setState asks canTransite first, and a repeated pose counts as allowed
 * without marking a change.
 */
#include "FrameWork/chara/CPoseState.h"

namespace {
constexpr PoseType kTerminal = 5;
}

bool CPoseState::canTransite(PoseType p) const
{
    if (_state == kTerminal)
        return false;
    return !(_state == 1 && p == 2);
}

bool CPoseState::setState(PoseType p)
{
    const bool allowed = canTransite(p);
    if (allowed && p != _state) {
        _state = p;
        _changed = true;
    }
    return allowed;
}
