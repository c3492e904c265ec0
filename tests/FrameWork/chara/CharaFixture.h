#pragma once
// Characters on a small real map: the walkability grid drawn as text ('.' walkable, '#' blocked),
// a headless view with a running scene (the map's picture and the characters' timers need them),
// and a manual clock the test drives.

#include "FrameWork/FW_GameScene/CAstarNode.h"
#include "FrameWork/FW_GameScene/CGameMap.h"
#include "FrameWork/chara/CBaseChara.h"
#include "FrameWork/chara/CCharaGridMgr.h"
#include "engine/base/Clock.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "support/GLTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace charatest {

constexpr float kFrame = 1.0f / 30;

// An open map of 40 x 30 tiles.
inline std::vector<std::string> openMap()
{
    return std::vector<std::string>(30, std::string(40, '.'));
}

inline void loadGrid(const std::vector<std::string>& rows)
{
    std::vector<int> values;
    for (const std::string& row : rows)
        for (char c : row)
            values.push_back(c == '#' ? CAstarNode::kBlock : CAstarNode::kWalk);
    CGameMap::instance()->initAstarData(values.data(), static_cast<int>(rows.front().size()),
                                        static_cast<int>(rows.size()));
}

// The centre pixel of a tile.
inline int centre(int tile) { return tile * 32 + 16; }

// Runs frames of dt until the object stops (at most `limit` frames); returns the frames run.
inline int runUntilStopped(CLogicObj& obj, float dt = kFrame, int limit = 10000)
{
    int frames = 0;
    while (obj.isMoveing() && frames < limit) {
        obj.MoveUpdate(dt);
        ++frames;
    }
    return frames;
}

} // namespace charatest

// The map, the running scene and the clock of one test; characters spawned into the scene.
class CharaWorld {
public:
    CharaWorld()
    {
        charatest::loadGrid(charatest::openMap());
        scene = view.scene();
    }
    ~CharaWorld()
    {
        scene->removeAllChildren();
        CCharaGridMgr::Destroy();
    }
    CharaWorld(const CharaWorld&) = delete;
    CharaWorld& operator=(const CharaWorld&) = delete;

    // A character added to the running scene (which keeps it alive) at a pixel position.
    template <typename T = CBaseChara>
    T* spawn(int x, int y)
    {
        auto* c = new T();
        scene->addChild(c);
        c->release();
        c->SetPos(x, y, true);
        return c;
    }

    // Advances the manual clock and the director's timers together.
    void advance(int ms)
    {
        engine::Clock::advanceMs(ms);
        engine::Director::getInstance()->stepFrame(static_cast<float>(ms) / 1000.0f);
    }

    testsupport::GLTestView view{200, 150, 200, 150};
    engine::ManualClockScope clock{1'000'000};
    engine::Scene* scene = nullptr;
};

class CharaFixture : public testing::Test {
protected:
    template <typename T = CBaseChara>
    T* spawn(int x, int y)
    {
        return world.spawn<T>(x, y);
    }
    void advance(int ms) { world.advance(ms); }

    CharaWorld world;
};
