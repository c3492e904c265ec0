#pragma once
// Shakes its target around where it stood: each frame a random offset within +-strength, the
// range growing with the progress; the target is put back when the action stops.

#include "engine/actions/ActionInterval.h"
#include "engine/base/Geometry.h"

class Shaker : public engine::ActionInterval {
public:
    // createWithStrength(duration, strength, strength).
    static Shaker* create(float duration, float strength);
    static Shaker* createWithStrength(float duration, float strengthX, float strengthY);
    Shaker() = default;

    bool initWithDuration(float duration, float strengthX, float strengthY);

    void startWithTarget(engine::Node* target) override;
    void update(float progress) override;
    void stop() override;
    Shaker* clone() const override;
    Shaker* reverse() const override;

    float getStrengthX() const { return strengthX; }
    float getStrengthY() const { return strengthY; }

private:
    float strengthX = 0;
    float strengthY = 0;
    engine::Vec2 startPosition;
};
