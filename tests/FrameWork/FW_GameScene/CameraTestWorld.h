/*
 * Lets camera tests run without a real map: queries are answered from public fields that a test
 * may change, and requests are kept for later checks. Position and scale hold just the latest
 * value, while tile and texture requests are appended in call order.
 */
#pragma once
// A stand-in for the camera's world in tests: a 960 x 540 window over a 4000 x 3000 map that
// records what the camera asks of it.

#include "FrameWork/FW_GameScene/CameraWorld.h"

#include <algorithm>
#include <string>
#include <vector>

namespace testcamera {

class RecordingWorld final : public CameraWorld {
public:
    engine::Size windowSize() const override { return window; }
    int mapWidth() const override { return width; }
    int mapHeight() const override { return height; }
    bool isUseTileMap() const override { return tileMap; }
    void setMapPos(int x, int y) override { mapPos = {float(x), float(y)}; }
    // Column 3, row 4 with force is recorded as "loadTile 3,4 force".
    void loadTile(int col, int row, bool force) override { calls.push_back("loadTile " + point(col, row) + (force ? " force" : "")); }
    void preloadMapByFocus(int x, int y) override { focusPoints.push_back(point(x, y)); }
    void updateMap() override { calls.push_back("update"); }
    void unloadRenderTexture() override { calls.push_back("unload"); }
    void reloadRenderTexture() override { calls.push_back("reload"); }
    void applyScale(float scale) override { appliedScale = scale; }

    static std::string point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    // Compares whole entries, so a forced load is not counted under the unforced text.
    int count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }

    engine::Size window{960, 540};
    int width = 4000;
    int height = 3000;
    bool tileMap = false;
    // Starts at a value that shows whether setMapPos has been called with an ordinary position.
    engine::Vec2 mapPos{-1, -1};
    float appliedScale = 0;
    std::vector<std::string> calls;
    std::vector<std::string> focusPoints;
};

} // namespace testcamera
