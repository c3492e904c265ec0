#pragma once
// The view onto the current map: follows a character or glides to a point, stays inside the map,
// zooms, shakes, and converts between map pixels and screen (design) units.

#include "FrameWork/FW_GameScene/CShakeHelper.h"
#include "engine/base/Geometry.h"

#include <cstdint>

class CLogicObj;
class CBaseChara;
class CameraWorld;

class CCamera {
public:
    // A jump farther than this is taken at once instead of smoothed.
    static constexpr int kSmoothRange = 300;
    static constexpr double kSmoothFactor = 0.12;
    static constexpr int kPieceSize = 256;
    // The map picture's render target is rebuilt this long after resume().
    static constexpr int64_t kReloadDelayMs = 200;

    static CCamera* instance();
    // The scripts' accessor.
    static CCamera* getInstance() { return instance(); }

    CCamera() = default;
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    void update(float dt);
    void focus(int x, int y);
    void focusLT(int x, int y);
    void checkBorder(int x, int y);
    void configMapPos();
    void loadMapTile();
    // The camera keeps a plain pointer: whoever deletes the target clears it first (null: free).
    void tradeTarget(CBaseChara* target);
    void cameraMove(int x, int y, float duration);
    void stopMove();
    void updateMove(float dt);
    void scaleMap(float scale);
    void scaleMapCustom(float scale);
    void timeScaleMapCustom(float target, float duration);
    void resetScaleMapCustom();
    void SetShake(float duration, int amplitude, int swings);
    engine::Vec2 getViewLeftTopPos() const;
    engine::Size getScaleSize() const;
    engine::Vec2 getViewCenterPos() const;
    engine::Vec2 convertWorldToScreen(int x, int y) const;
    engine::Vec2 convertScreenToWorld(int x, int y) const;
    bool isPointInView(engine::Vec2 p) const;
    bool isRectInView(const engine::Rect& r) const;
    void pause();
    void resume();

    CLogicObj* getTarget() const { return _target; }
    float getScale() const { return _scale; }
    int getShakeX() const { return _shakeX; }
    int getShakeY() const { return _shakeY; }
    bool isPaused() const { return _paused; }
    bool isGliding() const { return _gliding; }

    // Null restores the game's world.
    void setWorld(CameraWorld* world);

private:
    CameraWorld& world() const;
    void applyScale();
    // The view's size in map pixels, truncated.
    int viewWidth() const;
    int viewHeight() const;

    CLogicObj* _target = nullptr;
    int32_t _viewLeft = 0;
    int32_t _viewTop = 0;
    int32_t _shakeX = 0;
    int32_t _shakeY = 0;
    bool _paused = false;
    int64_t _resumeTime = -1;
    float _baseScale = 1.0f;
    float _customScale = 1.0f;
    float _scale = 1.0f;
    CShakeHelper _shake;
    float _zoomElapsed = 0;
    float _zoomDuration = 0;
    bool _zoomActive = false;
    float _zoomDelta = 0;
    float _zoomStartScale = 1.0f;
    float _zoomTargetScale = 1.0f;
    int32_t _glideStartX = 0;
    int32_t _glideStartY = 0;
    int32_t _glideTargetX = 0;
    int32_t _glideTargetY = 0;
    float _glideSpeedX = 0;
    float _glideSpeedY = 0;
    float _glideDuration = 0;
    float _glideElapsed = 0;
    bool _gliding = false;

    CameraWorld* _world = nullptr;
};
