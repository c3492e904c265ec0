#include "FrameWork/FW_GameScene/MapPeers.h"

#include "FrameWork/FW_GameScene/CCamera.h"

MapPeers MapPeers::defaults()
{
    MapPeers peers;
    peers.placeView = [](int x, int y) { CCamera::instance()->checkBorder(x, y); };
    peers.scaleMap = [](float scale) { CCamera::instance()->scaleMap(scale); };
    peers.refocus = [] {
        const engine::Vec2 leftTop = CCamera::instance()->getViewLeftTopPos();
        CCamera::instance()->focusLT(int(leftTop.x), int(leftTop.y));
    };
    peers.startEffect = [](const MapEffectStart&) -> int64_t { return -1; };
    peers.endEffect = [](int64_t) {};
    peers.setEffectScale = [](int64_t, float, float) {};
    peers.setEffectRotation = [](int64_t, float) {};
    peers.setEffectAlpha = [](int64_t, int) {};
    peers.resumeAllCharaMove = [] {};
    peers.loadUnits = [](int) {};
    peers.updateUnits = [] {};
    peers.refreshUnits = [] {};
    peers.removeAllUnits = [] {};
    return peers;
}

MapPeers& mapPeers()
{
    static MapPeers peers = MapPeers::defaults();
    return peers;
}
