/*
 * Turns the frame time from seconds into milliseconds and takes it off the three timers, stopping
 * at 0: 10 ms left minus 16 ms gives 0.
 */
#include "FrameWork/battle/CConditionMgr.h"

namespace {

void countDown(float& timeMs, float elapsedMs)
{
    if (timeMs > 0)
        timeMs = timeMs > elapsedMs ? timeMs - elapsedMs : 0;
}

} // namespace

CConditionMgr* CConditionMgr::instance()
{
    static CConditionMgr manager;
    return &manager;
}

void CConditionMgr::Update(float dt)
{
    const float elapsedMs = dt * 1000;
    countDown(_holdMoveTime, elapsedMs);
    countDown(_holdAttackTime, elapsedMs);
    countDown(_superTime, elapsedMs);
}
