#pragma once
// Where a character stands and how it moves on the map: integer pixel position and tile, facing,
// straight segments at exact pixel steps along a path, jumps, pushes and pulls, the z-order rule,
// a shake offset, a reserved standing tile, and the two movement notifications to the scripts.
// The render layers above it override its hooks; it draws nothing itself.

#include "FrameWork/FW_GameScene/CShakeHelper.h"
#include "engine/base/Geometry.h"
#include "engine/scene/Node.h"

#include <cstdint>
#include <vector>

// Numeric-keypad directions on the map (y downwards); -1 is none.
using CHARDIR = int;

// The point dist pixels from `from` toward `to`.
engine::Vec2 getJumpRealPoint(engine::Vec2 from, engine::Vec2 to, int dist);

class CLogicObj : public engine::Node {
public:
    using PointList = std::vector<engine::Vec2>;

    // Tag of logic objects in the engine's per-type live-object statistics.
    static constexpr int kObjectType = 4;
    static constexpr int kDefaultMoveSpeed = 220;
    static constexpr float kDefaultFaceAngle = 1.5f;
    static constexpr int kNoCustomZOrder = -1000;
    static constexpr int kJumpDistance = 200;
    // The pulled character stops this far from the one pulling it.
    static constexpr int kPullKeepDistance = 32;
    // Destination notification intervals: after a path order, and when stopping.
    static constexpr int kRoadIntervalMs = 500;
    static constexpr int kStopRoadIntervalMs = 100;

    CLogicObj();
    ~CLogicObj() override;

    virtual void Init();
    virtual void SetDir(CHARDIR dir);
    virtual void Stop();
    virtual void UpdateGrid() {}
    virtual void RefrashPosDirty();
    virtual void UpdateRenderPos();

    void SetPos(int x, int y, bool stop);
    engine::Vec2 GetPos() const { return {static_cast<float>(x), static_cast<float>(y)}; }
    int GetWorldPosX() const { return x; }
    int GetWorldPosY() const { return y; }
    void SetTilePos(int col, int row);
    engine::Vec2 GetTilePos() const;

    CHARDIR CalcDir(int dx, int dy) const;
    void DirToPoint(int px, int py);
    engine::Vec2 GetDirPoint(CHARDIR dir, int dist) const;
    engine::Vec2 GetFacePoint(int dist, bool checkWalk) const;
    engine::Vec2 GetHitBackPoint(int fromX, int fromY, int dist) const;
    engine::Vec2 GetHitBackPointWithAngle(int fromX, int fromY, int dist, float angle) const;

    engine::Vec2 getJumpPos(int tx, int ty) const;
    int jump(int tx, int ty, int speed, bool limitRange);

    int Move(const PointList& points);
    int ProcessPath();
    int UpdateMoveVal(int tx, int ty, int speed);
    void MoveUpdate(float dt);
    bool isMoveing() const { return moving; }

    void SetMoveSpeed(int speed);
    int GetMoveSpeed() const { return moveSpeed; }
    void SetMoveSpeedAdd(float factor) { moveSpeedAdd = factor; }
    void SetMoveShouldSend(bool send) { moveShouldSend = send; }
    void StopActionMoving() { actionMoving = false; }
    void SetCustomerZorder(int z);
    void SetShake(float duration, int amplitude, int count);

    engine::Vec2 GetBestWalkPoint(engine::Vec2 tile, int range, bool avoidCenter);
    int CalcOnePointUBValue(int col, int row) const;

    void RegistScriptRoadFunc(int handler) { roadHandler = handler; }
    void RegistScriptDestFunc(int handler) { destHandler = handler; }
    void sendMsg11006(engine::Vec2 tile, int minIntervalMs);
    void sendMsg11006NoDelay();
    void sendMsg11006Real(float);
    void sendMsg11008();

    int GetPosType() const { return posType; }
    void SetPosType(int type) { posType = type; }
    CHARDIR GetDir() const { return dir; }
    float GetFaceAngle() const { return faceAngle; }

    // The remaining path points (the current segment's end excluded).
    size_t remainingPathPoints() const { return path.size() - pathNext; }

    int32_t posType = 0;
    int32_t x = 0, y = 0;
    int32_t targetX = 0, targetY = 0;
    int32_t tileCol = 0, tileRow = 0;
    int32_t prevTileCol = -1, prevTileRow = -1;
    bool posDirty = true;
    int32_t moveTimeMs = 0;
    int32_t moveSpeed = kDefaultMoveSpeed;
    float moveSpeedAdd = 1.0f;
    bool moving = false;
    CHARDIR dir = 2;
    float faceAngle = kDefaultFaceAngle;
    bool dirChanged = false;
    int32_t usPerPixelX = 0, usPerPixelY = 0;
    uint32_t accX = 0, accY = 0;
    // Points from pathNext on are still to come; the vector keeps its capacity between orders.
    PointList path;
    size_t pathNext = 0;
    CShakeHelper shake;
    int32_t shakeOffsetX = 0, shakeOffsetY = 0;
    bool roadPending = false;
    bool roadScheduled = false;
    int32_t customZOrder = kNoCustomZOrder;
    bool isRole = false;
    bool actionMoving = false;
    bool actionMoveSend = false;
    bool jumping = false;
    bool moveShouldSend = false;
    int32_t lastRoadCol = 0, lastRoadRow = 0;
    int64_t lastRoadTimeMs = 0;
    int32_t reservedCol = 0, reservedRow = 0;
    int32_t roadHandler = -1;
    int32_t destHandler = -1;

private:
    void clearPath();
    void releaseReservedTile();
    // Moves one axis toward its target by the whole pixels its accumulator holds.
    static void stepAxis(int32_t& pos, int32_t target, int32_t usPerPixel, uint32_t& acc, uint32_t elapsedUs);
    // Pixel position (x, y) to tile, as integers.
    static void tileOf(int px, int py, int& col, int& row);
};
