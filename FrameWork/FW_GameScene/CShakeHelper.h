#pragma once
// Offsets of a shake: either a random jitter that fades out, or a given number of swings left and
// right, each rising and falling.

#include <cstdint>

class CShakeHelper {
public:
    static constexpr float kMinDuration = 0.1f;
    static constexpr int kMinAmplitude = 2;

    void StartShake(float duration, int amplitude, int swings);
    // This frame's offset in pixels; false (dx, dy untouched) once the shake is over.
    bool GetShakeVector(float dt, int& dx, int& dy);
    float GetShakeTime() const { return _remainingTime; }
    bool IsInShake() const { return _inShake; }

private:
    static float randomDirection();

    float _remainingTime = 0;
    float _totalTime = 0;
    int32_t _amplitude = 0;
    bool _inShake = false;
    int32_t _swingsLeft = 0;
    float _swingPeriod = 0;
    float _swingElapsed = 0;
    float _xDirection = 1;
    float _yFactor = 0;
};
