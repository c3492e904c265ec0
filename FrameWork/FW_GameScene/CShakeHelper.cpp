#include "FrameWork/FW_GameScene/CShakeHelper.h"

#include "FrameWork/FW_GameScene/Noise1.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The vertical part of a shake: a hash of the frame time, so it does not flicker within a frame.
float frameNoise(float dt) { return Noise1(static_cast<unsigned>(std::max(0.0f, dt * 1000 + 200))); }

float swingYFactor(float noise)
{
    if (noise == 1.0f)
        return 1.0f;
    return noise >= 0 ? 0.5f : -0.5f;
}

} // namespace

float CShakeHelper::randomDirection() { return (lrand48() & 1) ? 1.0f : -1.0f; }

void CShakeHelper::StartShake(float duration, int amplitude, int swings)
{
    duration = std::max(duration, kMinDuration);
    _amplitude = std::max(amplitude, kMinAmplitude);
    _totalTime = duration;
    _remainingTime = duration;
    _inShake = true;
    _swingsLeft = swings;
    _xDirection = randomDirection();
    _yFactor = 0;
    _swingPeriod = swings != 0 ? duration / static_cast<float>(swings) : 0.0f;
    // A full period already elapsed: the first frame starts a swing.
    _swingElapsed = _swingPeriod;
}

bool CShakeHelper::GetShakeVector(float dt, int& dx, int& dy)
{
    if (_remainingTime <= 0) {
        _inShake = false;
        return false;
    }
    float strength;
    if (_swingPeriod > 0) {
        _swingElapsed += dt;
        if (_swingElapsed >= _swingPeriod) {
            _xDirection = -_xDirection;
            _swingElapsed = 0;
            --_swingsLeft;
            _yFactor = _yFactor == 0 ? swingYFactor(frameNoise(dt)) : -_yFactor;
        }
        // Each swing rises quadratically to full strength at its middle, then falls linearly.
        const float p = _swingElapsed / _swingPeriod;
        strength = p < 0.5f ? (2 * p) * (2 * p) : 2 - 2 * p;
    } else {
        _xDirection = randomDirection();
        _yFactor = frameNoise(dt);
        strength = 1 - (_totalTime - _remainingTime) / _totalTime;
    }
    dx = static_cast<int>(strength * _xDirection * static_cast<float>(_amplitude));
    dy = static_cast<int>(strength * _yFactor * static_cast<float>(_amplitude));
    _remainingTime -= dt;
    if (_remainingTime <= 0) {
        dx = 0;
        dy = 0;
        _remainingTime = 0;
    }
    return true;
}
