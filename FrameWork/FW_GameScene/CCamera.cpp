#include "FrameWork/FW_GameScene/CCamera.h"

#include "FrameWork/FW_GameScene/CameraWorld.h"
#include "FrameWork/chara/CBaseChara.h"
#include "engine/base/Clock.h"

#include <cmath>

CCamera* CCamera::instance()
{
    static CCamera camera;
    return &camera;
}

void CCamera::setWorld(CameraWorld* world) { _world = world; }

CameraWorld& CCamera::world() const { return _world ? *_world : CameraWorld::game(); }

int CCamera::viewWidth() const { return static_cast<int>(world().windowSize().width / _scale); }
int CCamera::viewHeight() const { return static_cast<int>(world().windowSize().height / _scale); }

void CCamera::update(float dt)
{
    if (_paused)
        return;
    // The frame that rebuilds the map's render target does nothing else.
    if (_resumeTime != -1 && engine::Clock::nowMs() - _resumeTime > kReloadDelayMs) {
        world().reloadRenderTexture();
        _resumeTime = -1;
        return;
    }
    if (_zoomActive) {
        _zoomElapsed += dt;
        if (_zoomElapsed < _zoomDuration) {
            scaleMapCustom(_zoomElapsed / _zoomDuration * _zoomDelta + _zoomStartScale);
        } else {
            scaleMapCustom(_zoomTargetScale);
            _zoomActive = false;
        }
    }
    _shakeX = 0;
    _shakeY = 0;
    const bool shaking = _shake.GetShakeVector(dt, _shakeX, _shakeY);
    if (_target) {
        focus(_target->GetWorldPosX(), _target->GetWorldPosY());
    } else if (shaking) {
        configMapPos();
    }
    updateMove(dt);
    world().updateMap();
}

void CCamera::focus(int x, int y)
{
    checkBorder(x, y);
    configMapPos();
    loadMapTile();
    world().preloadMapByFocus(x, y);
}

void CCamera::focusLT(int x, int y) { focus(x + viewWidth() / 2, y + viewHeight() / 2); }

// Small moves are smoothed (12 % of the gap per call, truncated, so a gap of up to 8 pixels to
// the right or below is never closed); a jump of more than kSmoothRange is taken at once.
void CCamera::checkBorder(int x, int y)
{
    const int w = viewWidth();
    const int h = viewHeight();
    const int dx = x - w / 2 - _viewLeft;
    const int dy = y - h / 2 - _viewTop;
    const int d = static_cast<int>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    if (d <= kSmoothRange) {
        _viewLeft = static_cast<int>(_viewLeft + dx * kSmoothFactor);
        _viewTop = static_cast<int>(_viewTop + dy * kSmoothFactor);
    } else {
        _viewLeft += dx;
        _viewTop += dy;
    }
    // A view larger than the map is pinned to its top-left corner.
    if (_viewLeft > world().mapWidth() - w)
        _viewLeft = world().mapWidth() - w;
    if (_viewLeft < 0)
        _viewLeft = 0;
    if (_viewTop > world().mapHeight() - h)
        _viewTop = world().mapHeight() - h;
    if (_viewTop < 0)
        _viewTop = 0;
}

void CCamera::configMapPos()
{
    if (world().isUseTileMap()) {
        world().setMapPos(_viewLeft - _shakeX, _viewTop + _shakeY);
        return;
    }
    // The picture is drawn from the piece holding the view's corner; a zoom scales it about the
    // window's centre, hence the centring terms.
    const engine::Size window = world().windowSize();
    const double s = _scale;
    const double x = -(_viewLeft % kPieceSize) - _shakeX + window.width * 0.5 * (s - 1) / s;
    const double y = (_viewTop % kPieceSize) + _shakeY - window.height * 0.5 * (s - 1) / s;
    world().setMapPos(static_cast<int>(x), static_cast<int>(y));
}

void CCamera::loadMapTile() { world().loadTile(_viewLeft / kPieceSize, _viewTop / kPieceSize, false); }

void CCamera::tradeTarget(CBaseChara* target) { _target = target; }

void CCamera::cameraMove(int x, int y, float duration)
{
    const engine::Vec2 centre = getViewCenterPos();
    _glideStartX = static_cast<int>(centre.x);
    _glideStartY = static_cast<int>(centre.y);
    _glideTargetX = x;
    _glideTargetY = y;
    // A glide without duration ends on its first frame; no speed is needed for it.
    _glideSpeedX = duration > 0 ? static_cast<float>(x - _glideStartX) / duration : 0.0f;
    _glideSpeedY = duration > 0 ? static_cast<float>(y - _glideStartY) / duration : 0.0f;
    _glideDuration = duration;
    _glideElapsed = 0;
    _gliding = true;
}

void CCamera::stopMove()
{
    _gliding = false;
    _glideElapsed = 0;
}

void CCamera::updateMove(float dt)
{
    if (!_gliding)
        return;
    _glideElapsed += dt;
    if (_glideElapsed >= _glideDuration) {
        focus(_glideTargetX, _glideTargetY);
        _gliding = false;
        _glideElapsed = 0;
        return;
    }
    focus(static_cast<int>(_glideStartX + _glideElapsed * _glideSpeedX),
          static_cast<int>(_glideStartY + _glideElapsed * _glideSpeedY));
}

void CCamera::scaleMap(float scale)
{
    _baseScale = scale;
    applyScale();
}

void CCamera::scaleMapCustom(float scale)
{
    _customScale = scale;
    applyScale();
}

// A scale that is not positive would make the view infinitely large: it is not applied.
void CCamera::applyScale()
{
    const float scale = _baseScale * _customScale;
    if (!(scale > 0))
        return;
    _scale = scale;
    world().applyScale(_scale);
    focusLT(_viewLeft, _viewTop);
}

void CCamera::timeScaleMapCustom(float target, float duration)
{
    _zoomActive = true;
    _zoomElapsed = 0;
    _zoomTargetScale = target;
    _zoomDuration = duration;
    _zoomStartScale = _customScale;
    _zoomDelta = target - _customScale;
}

void CCamera::resetScaleMapCustom()
{
    _zoomActive = false;
    _zoomDuration = 0;
    scaleMapCustom(1);
}

void CCamera::SetShake(float duration, int amplitude, int swings) { _shake.StartShake(duration, amplitude, swings); }

engine::Vec2 CCamera::getViewLeftTopPos() const
{
    return {static_cast<float>(_viewLeft), static_cast<float>(_viewTop)};
}

engine::Size CCamera::getScaleSize() const
{
    const engine::Size window = world().windowSize();
    return {window.width / _scale, window.height / _scale};
}

engine::Vec2 CCamera::getViewCenterPos() const
{
    const engine::Size view = getScaleSize();
    return {_viewLeft + view.width * 0.5f, _viewTop + view.height * 0.5f};
}

engine::Vec2 CCamera::convertWorldToScreen(int x, int y) const
{
    const float s = _scale;
    return {x * s - static_cast<float>(_viewLeft + _shakeX) * s, y * s - static_cast<float>(_viewTop + _shakeY) * s};
}

// The reverse of convertWorldToScreen without the shake: touches land where the map really is.
engine::Vec2 CCamera::convertScreenToWorld(int x, int y) const
{
    return {x / _scale + static_cast<float>(_viewLeft), y / _scale + static_cast<float>(_viewTop)};
}

bool CCamera::isPointInView(engine::Vec2 p) const
{
    const engine::Size window = world().windowSize();
    return engine::Rect(static_cast<float>(_viewLeft), static_cast<float>(_viewTop), window.width, window.height)
        .containsPoint(p);
}

// A margin of one picture piece on every side, so what is about to scroll in is already there.
bool CCamera::isRectInView(const engine::Rect& r) const
{
    const engine::Size window = world().windowSize();
    const engine::Rect area(static_cast<float>(_viewLeft - kPieceSize), static_cast<float>(_viewTop - kPieceSize),
                            window.width + 2 * kPieceSize, window.height + 2 * kPieceSize);
    return r.intersectsRect(area);
}

void CCamera::pause()
{
    world().unloadRenderTexture();
    _paused = true;
}

void CCamera::resume()
{
    _paused = false;
    _resumeTime = engine::Clock::nowMs();
}
