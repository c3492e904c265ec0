#pragma once
// Advanced effects over real simple effects: the looping art 5 packed as the game stores it,
// compositions put straight into the data manager, and a clock driven in whole milliseconds.

#include "EffectFixture.h"
#include "FrameWork/FW_Effect/AdvEffData.h"

#include <vector>

class CAdvEffMgr;

class AdvEffFixture : public EffectFixture {
protected:
    static constexpr int kArt = 5;

    void SetUp() override;
    void TearDown() override;

    static CAdvEffMgr& adv();
    // A node playing the art looping from start for duration, at (10, 20), white, opaque, full size.
    static AdvEffNodeData node(int start, int duration, std::vector<AdvEffNodeCtrlData> ctrls = {});
    static AdvEffNodeCtrlData ctrl(int type, int start, int end, std::array<int32_t, 8> params);
    // Stores the composition under id.
    static void compose(int id, std::vector<AdvEffNodeData> nodes);
    // The simple effects' step, then the advanced effects', then the engine frame. The ms values
    // the tests use are exact in binary seconds.
    void advance(int ms);
};
