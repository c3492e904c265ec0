#pragma once
// Receives the end of a one-shot animation: the animation's last step calls CallEnd, and the
// owner polls `ended` instead of holding a callback into itself.

#include "engine/base/Ref.h"

class CCallRefObj : public engine::Ref {
public:
    // Autoreleased, like every engine object made by a create function.
    static CCallRefObj* create();

    CCallRefObj() = default;

    void CallEnd() { ended = true; }
    bool IsEnded() const { return ended; }
    void Reset() { ended = false; }

    bool ended = false;
};
