#pragma once
// The few calls the map makes into the camera, the simple effects, the characters and the map
// units, gathered in one place: each is a replaceable function, so the map's tests can record
// them; by default they reach the managers.

#include <cstdint>
#include <functional>

struct MapEffectStart {
    int resId = 0;
    int x = 0, y = 0; // map pixels
    bool loop = false;
    int fps = 0;
    bool endOnFinish = true;
};

struct MapPeers {
    // Camera: place the view's left-top at a map pixel without moving the picture; the base scale
    // of the map; focus the current left-top again.
    std::function<void(int x, int y)> placeView;
    std::function<void(float scale)> scaleMap;
    std::function<void()> refocus;
    // Simple effects on the character layer; the identifier is -1 when none started.
    std::function<int64_t(const MapEffectStart&)> startEffect;
    std::function<void(int64_t id)> endEffect;
    std::function<void(int64_t id, float scaleX, float scaleY)> setEffectScale;
    std::function<void(int64_t id, float degrees)> setEffectRotation;
    std::function<void(int64_t id, int alpha)> setEffectAlpha;
    // Characters re-plan their walks after the blocks changed.
    std::function<void()> resumeAllCharaMove;
    // Map units of the current map.
    std::function<void(int mapId)> loadUnits;
    std::function<void()> updateUnits;
    std::function<void()> refreshUnits;
    std::function<void()> removeAllUnits;
    // The map is destroyed: its unit driver goes, and the unit manager with it.
    std::function<void()> destroyUnits;

    // The calls that reach the managers built into this program.
    static MapPeers defaults();
};

// The calls in force (tests replace them and restore the defaults after).
MapPeers& mapPeers();
