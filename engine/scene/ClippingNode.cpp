/*
 * Limits the drawing of child nodes to a shape, given either by a stencil node or by a rectangle.
 * Each visit brackets the ordinary Node::visit between a renderer call that sets the limit and one
 * that removes it, so every push must meet its pop. The stencil is retained by its clipping node
 * and not added as a child, so entering, leaving and visiting are passed on to it by hand.
 */
#include "engine/scene/ClippingNode.h"

#include "engine/renderer/Renderer.h"

#include <algorithm>

namespace engine {

ClippingNode* ClippingNode::create() { return create(nullptr); }

ClippingNode* ClippingNode::create(Node* stencil)
{
    auto* node = new ClippingNode();
    node->setStencil(stencil);
    return autoreleaseIfInitialized(node, node->init());
}

ClippingNode::~ClippingNode()
{
    if (_stencil)
        _stencil->release();
}

void ClippingNode::setStencil(Node* stencil)
{
    if (stencil == _stencil)
        return;
    // Retained before the old one is released, in case the old stencil holds the last other
    // reference to the new one.
    if (stencil)
        stencil->retain();
    if (_stencil) {
        // A running node has already entered its stencil, so the old one must exit here and the
        // new one enter below.
        if (isRunning())
            _stencil->onExit();
        _stencil->release();
    }
    _stencil = stencil;
    if (_stencil && isRunning())
        _stencil->onEnter();
}

void ClippingNode::onEnter()
{
    Node::onEnter();
    if (_stencil)
        _stencil->onEnter();
}

void ClippingNode::onExit()
{
    // The reverse of onEnter: the stencil leaves before the node itself.
    if (_stencil)
        _stencil->onExit();
    Node::onExit();
}

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!isVisible())
        return;
    // Without a stencil the children are drawn unclipped, inverted or not. With a hidden stencil
    // they are drawn only if inverted.
    if (!_stencil || !_stencil->isVisible()) {
        // An inverted clip with nothing to cut out shows everything; a plain one shows nothing.
        if (_inverted || !_stencil)
            Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    renderer->beginStencilMask(_inverted, _alphaThreshold);
    // Visited with this node's transform as its parent, so the stencil is placed in this node's
    // space. What it draws before endStencilMask forms the mask for the children.
    _stencil->visit(renderer, getModelViewTransform(), flags);
    renderer->endStencilMask();
    Node::visit(renderer, parentTransform, flags);
    // Comes after the children, ending the clip before later nodes are drawn.
    renderer->popStencil();
}

ClippingRectangleNode* ClippingRectangleNode::create() { return create(Rect()); }

ClippingRectangleNode* ClippingRectangleNode::create(const Rect& clippingRegion)
{
    auto* node = new ClippingRectangleNode();
    node->setClippingRegion(clippingRegion);
    return autoreleaseIfInitialized(node, node->init());
}

void ClippingRectangleNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!isVisible())
        return;
    if (!_enabled) {
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    // The scissor is axis-aligned: a rotated node clips to the box around its region.
    const Mat4& m = getModelViewTransform();
    // All four corners are needed. For a 100 by 100 region turned 45 degrees about its origin
    // corner, a and b alone lie on one vertical line and give no width; c and d widen the box to
    // about 141 by 141.
    const Vec2 a = m.transformPoint(_region.origin);
    const Vec2 b = m.transformPoint(Vec2(_region.getMaxX(), _region.getMaxY()));
    const Vec2 c = m.transformPoint(Vec2(_region.origin.x, _region.getMaxY()));
    const Vec2 d = m.transformPoint(Vec2(_region.getMaxX(), _region.origin.y));
    const float minX = std::min({a.x, b.x, c.x, d.x}), maxX = std::max({a.x, b.x, c.x, d.x});
    const float minY = std::min({a.y, b.y, c.y, d.y}), maxY = std::max({a.y, b.y, c.y, d.y});
    renderer->pushScissor(Rect(minX, minY, maxX - minX, maxY - minY));
    Node::visit(renderer, parentTransform, flags);
    // Undoes the push once the children are visited, so siblings drawn later are not cut.
    renderer->popScissor();
}

} // namespace engine
