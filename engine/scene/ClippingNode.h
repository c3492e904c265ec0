#pragma once
// Clips its children to a stencil: the stencil node's drawn pixels (those with alpha above the
// threshold) form a mask; the children draw only inside it, or only outside it when inverted. The
// stencil node is drawn for the mask only, never shown. Clipping nodes nest.

#include "engine/scene/Node.h"

namespace engine {

class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);
    ~ClippingNode() override;

    // Retained; null draws the children unclipped.
    void setStencil(Node* stencil);
    Node* getStencil() const { return _stencil; }
    // 0 to 1: stencil pixels with alpha at or below it do not mask (1: every drawn pixel masks).
    void setAlphaThreshold(float threshold) { _alphaThreshold = threshold; }
    float getAlphaThreshold() const { return _alphaThreshold; }
    void setInverted(bool inverted) { _inverted = inverted; }
    bool isInverted() const { return _inverted; }

    void onEnter() override;
    void onExit() override;
    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

private:
    Node* _stencil = nullptr;
    float _alphaThreshold = 1;
    bool _inverted = false;
};

// Clips its children to a rectangle of its own space (a scissor: cheap, axis-aligned on screen).
class ClippingRectangleNode : public Node {
public:
    static ClippingRectangleNode* create();
    static ClippingRectangleNode* create(const Rect& clippingRegion);

    void setClippingRegion(const Rect& region) { _region = region; }
    const Rect& getClippingRegion() const { return _region; }
    void setClippingEnabled(bool enabled) { _enabled = enabled; }
    bool isClippingEnabled() const { return _enabled; }

    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

private:
    Rect _region;
    bool _enabled = true;
};

} // namespace engine
