/*
 * Sets up one known simple effect for tests of advanced effects, supplies helpers that build nodes
 * and controls with fixed values, and steps the effect managers and the engine together.
 */
#include "AdvEffFixture.h"

#include "FrameWork/FW_Effect/CAdvEffMgr.h"
#include "FrameWork/FW_Effect/CSimpleEffMgr.h"

#include <memory>

void AdvEffFixture::SetUp()
{
    EffectFixture::SetUp();
    installSheets({numberedSheet(kArt, 2, 3)});
    mgr().SetEffInfo(kArt, 8, 8, 10);
    mgr().SetEffInfoScale(kArt, 100);
    // A fixed seed gives the same random choices on every run.
    adv().SetRandomSeed(7);
}

void AdvEffFixture::TearDown()
{
    // Comes before the base teardown, since advanced effects are built on simple ones.
    CAdvEffMgr::destroyInstance();
    EffectFixture::TearDown();
}

CAdvEffMgr& AdvEffFixture::adv() { return *CAdvEffMgr::getInstance(); }

AdvEffNodeData AdvEffFixture::node(int start, int duration, std::vector<AdvEffNodeCtrlData> ctrls)
{
    AdvEffNodeData data;
    data.base.start = start;
    data.base.duration = duration;
    data.base.effect = kArt;
    data.base.loop = 1;
    data.base.x = 10;
    data.base.y = 20;
    data.base.red = data.base.green = data.base.blue = 255;
    data.base.alpha = 255;
    data.base.scaleX = 100;
    data.ctrls = std::move(ctrls);
    return data;
}

AdvEffNodeCtrlData AdvEffFixture::ctrl(int type, int start, int end, std::array<int32_t, 8> params)
{
    return AdvEffNodeCtrlData{start, end, type, params};
}

void AdvEffFixture::compose(int id, std::vector<AdvEffNodeData> nodes)
{
    auto data = std::make_shared<AdvEffData>();
    data->id = id;
    data->name = "composition " + std::to_string(id);
    data->nodes = std::move(nodes);
    // Replaces whatever the id held before, without going through a data file.
    adv().GetDataMgr()->GetTable()[id] = std::move(data);
}

void AdvEffFixture::advance(int ms)
{
    // For example, 250 ms becomes 0.25, which a float holds exactly.
    const float seconds = float(ms) / 1000.0f;
    mgr().Update(seconds);
    adv().Update(seconds);
    stepFrame(seconds);
}
