#include "FrameWork/FW_GameScene/CameraWorld.h"

#include "engine/director/Director.h"

namespace {

// The game's world as far as it exists so far: the window from the director; the map, the
// characters and the effects join here as they are built.
class GameCameraWorld final : public CameraWorld {
public:
    engine::Size windowSize() const override { return engine::Director::getInstance()->getWinSize(); }
    int mapWidth() const override { return 0; }
    int mapHeight() const override { return 0; }
    bool isUseTileMap() const override { return false; }
    void setMapPos(int, int) override {}
    void loadTile(int, int, bool) override {}
    void preloadMapByFocus(int, int) override {}
    void updateMap() override {}
    void unloadRenderTexture() override {}
    void reloadRenderTexture() override {}
    void applyScale(float) override {}
    engine::Vec2 worldPosOf(const CLogicObj*) const override { return {}; }
    CLogicObj* logicObjOf(CBaseChara*) const override { return nullptr; }
};

} // namespace

CameraWorld& CameraWorld::game()
{
    static GameCameraWorld world;
    return world;
}
