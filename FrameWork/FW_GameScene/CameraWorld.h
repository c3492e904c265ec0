#pragma once
// Everything the camera asks of the world around it (the window, the map and its picture, the
// characters' and effects' scales), in one place: the game's own world by default, a recording
// stand-in in the camera's tests.

#include "engine/base/Geometry.h"

class CameraWorld {
public:
    virtual ~CameraWorld() = default;

    // The window in design units.
    virtual engine::Size windowSize() const = 0;
    virtual int mapWidth() const = 0;
    virtual int mapHeight() const = 0;
    virtual bool isUseTileMap() const = 0;
    virtual void setMapPos(int x, int y) = 0;
    virtual void loadTile(int col, int row, bool force) = 0;
    virtual void preloadMapByFocus(int x, int y) = 0;
    virtual void updateMap() = 0;
    virtual void unloadRenderTexture() = 0;
    virtual void reloadRenderTexture() = 0;
    // The map, every character and the effects of scale group 1 take the camera's scale.
    virtual void applyScale(float scale) = 0;

    // The game's world: the engine's director, the current map, the character and effect managers.
    static CameraWorld& game();
};
