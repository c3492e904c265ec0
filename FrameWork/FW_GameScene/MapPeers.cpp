#include "FrameWork/FW_GameScene/MapPeers.h"

#include "FrameWork/FW_Effect/CSimpleEffMgr.h"
#include "FrameWork/FW_GameScene/CCamera.h"
#include "FrameWork/FW_GameScene/CMapStaticMgr.h"
#include "FrameWork/FW_GameScene/CMapUnitMgr.h"
#include "FrameWork/chara/CCharaMgr.h"

namespace {

// The map's driver of its units: made with the first unit call, destroyed with the map. A plain
// pointer, so nothing is torn down behind the map's back at process exit.
CMapStaticMgr* g_mapStatics = nullptr;

CMapStaticMgr& mapStatics()
{
    if (!g_mapStatics)
        g_mapStatics = new CMapStaticMgr();
    return *g_mapStatics;
}

} // namespace

MapPeers MapPeers::defaults()
{
    MapPeers peers;
    peers.placeView = [](int x, int y) { CCamera::instance()->checkBorder(x, y); };
    peers.scaleMap = [](float scale) { CCamera::instance()->scaleMap(scale); };
    peers.refocus = [] {
        const engine::Vec2 leftTop = CCamera::instance()->getViewLeftTopPos();
        CCamera::instance()->focusLT(int(leftTop.x), int(leftTop.y));
    };
    // Map effects: position type 0, direction 2, on the character layer, z type 0, scale group 1.
    peers.startEffect = [](const MapEffectStart& e) {
        return CSimpleEffMgr::getInstance()->StartSimpleEff(e.resId, e.x, e.y, 0, 2, e.loop, e.fps, 2, 0,
                                                            e.endOnFinish, 1);
    };
    peers.endEffect = [](int64_t id) { CSimpleEffMgr::getInstance()->EndSimpleEff(id); };
    peers.setEffectScale = [](int64_t id, float x, float y) { CSimpleEffMgr::getInstance()->SetEffectScaleEx(id, x, y); };
    peers.setEffectRotation = [](int64_t id, float degrees) {
        CSimpleEffMgr::getInstance()->SetEffectRotation(id, degrees);
    };
    peers.setEffectAlpha = [](int64_t id, int alpha) { CSimpleEffMgr::getInstance()->SetEffectAlpha(id, alpha); };
    peers.resumeAllCharaMove = [] { CCharaMgr::getInstance()->ResumeAllCharaMove(); };
    peers.loadUnits = [](int mapId) { mapStatics().load("", mapId); };
    peers.updateUnits = [] { mapStatics().update(); };
    peers.refreshUnits = [] { mapStatics().refrashAllObj(); };
    peers.removeAllUnits = [] { mapStatics().removeAllObj(); };
    // The unit manager goes with the map even when no map was loaded yet to make its driver.
    peers.destroyUnits = [] {
        delete g_mapStatics;
        g_mapStatics = nullptr;
        CMapUnitMgr::destroyInstance();
    };
    return peers;
}

MapPeers& mapPeers()
{
    static MapPeers peers = MapPeers::defaults();
    return peers;
}
