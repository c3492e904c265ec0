/*
 * Answers the camera's questions about the window and the map by forwarding each call to the
 * engine's director or the map singleton. The adapter has no state of its own, and
 * CameraWorld::game() hands out one shared instance typed as the abstract interface.
 */
#include "FrameWork/FW_GameScene/CameraWorld.h"

#include "FrameWork/FW_GameScene/CGameMap.h"
#include "engine/director/Director.h"

namespace {

class GameCameraWorld final : public CameraWorld {
public:
    engine::Size windowSize() const override { return engine::Director::getInstance()->getWinSize(); }
    int mapWidth() const override { return map()->getMapWidth(); }
    int mapHeight() const override { return map()->getMapHeight(); }
    bool isUseTileMap() const override { return map()->isUseTileMap(); }
    void setMapPos(int x, int y) override { map()->setMapPos(x, y); }
    void loadTile(int col, int row, bool force) override { map()->loadTile(col, row, force); }
    void preloadMapByFocus(int x, int y) override { map()->preloadMapByFocus(x, y); }
    void updateMap() override { map()->update(); }
    void unloadRenderTexture() override { map()->unloadRenderTexture(); }
    void reloadRenderTexture() override { map()->reloadRenderTexture(); }
    // The character and effect managers take the scale here once they are part of the build.
    void applyScale(float scale) override { map()->setScale(scale); }

private:
    // Looked up on every call, so the adapter holds no map pointer between calls.
    static CGameMap* map() { return CGameMap::instance(); }
};

} // namespace

CameraWorld& CameraWorld::game()
{
    // Constructed on the first call to game() and shared by later ones.
    static GameCameraWorld world;
    return world;
}
