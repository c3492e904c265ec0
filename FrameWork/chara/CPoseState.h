#pragma once
// A pose state with a changed flag; state 5 is terminal and state 1 cannot go straight to 2.

#include <cstdint>

using PoseType = int32_t;

class CPoseState {
public:
    bool canTransite(PoseType p) const;
    // Stores p (and marks the change) when the transition is allowed and p is new; returns
    // whether it is allowed.
    bool setState(PoseType p);
    PoseType getState() const { return _state; }
    bool isChanged() const { return _changed; }
    void clearChanged() { _changed = false; }

private:
    PoseType _state = 0;
    bool _changed = false;
};
