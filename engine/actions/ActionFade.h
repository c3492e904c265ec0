#pragma once
// Changes a node's opacity over time.

#include "engine/actions/ActionInterval.h"

#include <cstdint>

namespace engine {

// Fades from the opacity the node has when the action starts to a given one.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);

    void startWithTarget(Node* target) override;
    void update(float progress) override;
    FadeTo* clone() const override;
    // Has no reverse (the start is not known before it runs).
    FadeTo* reverse() const override;
    uint8_t getToOpacity() const { return _to; }

protected:
    FadeTo() = default;
    void initWithOpacity(float duration, uint8_t opacity);

private:
    uint8_t _from = 255;
    uint8_t _to = 255;
};

// Fades to fully opaque.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    FadeIn* clone() const override;
    FadeTo* reverse() const override;

private:
    FadeIn() = default;
};

// Fades to fully transparent.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    FadeOut* clone() const override;
    FadeTo* reverse() const override;

private:
    FadeOut() = default;
};

} // namespace engine
