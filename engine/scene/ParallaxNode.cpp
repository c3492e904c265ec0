/*
 * Keeps a list of layers, each a child with its ratio and offset, beside the node's ordinary child
 * list, and derives those children's positions from the node's own. A layer is placed when it is
 * added, when its ratio or offset changes and again on each visit, so a position set directly on a
 * parallax child lasts only until the next visit. No removal method is overridden here, so the
 * layer list is pruned by checking parents before it is changed or drawn from.
 */
#include "engine/scene/ParallaxNode.h"

#include <algorithm>

namespace engine {

ParallaxNode* ParallaxNode::create()
{
    auto* node = new ParallaxNode();
    return autoreleaseIfInitialized(node, node->init());
}

void ParallaxNode::addChild(Node* child, int localZOrder, Vec2 ratio, Vec2 offset)
{
    // Drops a stale layer first, so a child that was removed and is now added again does not end
    // up with two.
    forgetRemoved();
    if (!child || child->getParent())
        return Node::addChild(child, localZOrder);
    // The child has no parent yet, so forgetRemoved must not run between this line and
    // Node::addChild, or it would drop the new layer.
    _layers.push_back({child, ratio, offset});
    place(_layers.back());
    Node::addChild(child, localZOrder);
}

void ParallaxNode::forgetRemoved()
{
    // The layer's own reference keeps a removed child alive, which is what makes asking for its
    // parent valid here.
    std::erase_if(_layers, [this](const Layer& layer) { return layer.child->getParent() != this; });
}

ParallaxNode::Layer* ParallaxNode::find(const Node* child)
{
    forgetRemoved();
    const auto it = std::find_if(_layers.begin(), _layers.end(), [child](const Layer& l) { return l.child.get() == child; });
    // Points into the vector, so it holds only until a layer is added or pruned.
    return it == _layers.end() ? nullptr : &*it;
}

const ParallaxNode::Layer* ParallaxNode::find(const Node* child) const
{
    // A const lookup cannot prune, so it tests the parent itself; a null child matches no layer
    // and is never dereferenced.
    const auto it = std::find_if(_layers.begin(), _layers.end(), [this, child](const Layer& l) {
        return l.child.get() == child && child->getParent() == this;
    });
    return it == _layers.end() ? nullptr : &*it;
}

// The child's own position cancels the parallax node's, which its parent transform adds back.
void ParallaxNode::place(const Layer& layer) const
{
    const Vec2 at = getPosition();
    // With the node at x = 100, ratio 0.25 and offset 10, the child gets 100 * -0.75 + 10 = -65;
    // an unscaled, unrotated parent adds 100, giving 35, which is 0.25 * 100 + 10.
    layer.child->setPosition(Vec2(at.x * (layer.ratio.x - 1), at.y * (layer.ratio.y - 1)) + layer.offset);
}

bool ParallaxNode::setChildRatio(Node* child, Vec2 ratio)
{
    Layer* layer = find(child);
    if (!layer)
        return false;
    layer->ratio = ratio;
    place(*layer);
    return true;
}

bool ParallaxNode::setChildOffset(Node* child, Vec2 offset)
{
    Layer* layer = find(child);
    if (!layer)
        return false;
    layer->offset = offset;
    place(*layer);
    return true;
}

bool ParallaxNode::setChildRatio(int tag, Vec2 ratio) { return setChildRatio(getChildByTag(tag), ratio); }
bool ParallaxNode::setChildOffset(int tag, Vec2 offset) { return setChildOffset(getChildByTag(tag), offset); }

Vec2 ParallaxNode::getChildRatio(const Node* child) const
{
    const Layer* layer = find(child);
    return layer ? layer->ratio : Vec2::ZERO;
}

Vec2 ParallaxNode::getChildOffset(const Node* child) const
{
    const Layer* layer = find(child);
    return layer ? layer->offset : Vec2::ZERO;
}

Vec2 ParallaxNode::getChildRatio(int tag) const { return getChildRatio(getChildByTag(tag)); }
Vec2 ParallaxNode::getChildOffset(int tag) const { return getChildOffset(getChildByTag(tag)); }

void ParallaxNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    forgetRemoved();
    for (const Layer& layer : _layers)
        place(layer);
    Node::visit(renderer, parentTransform, parentFlags);
}

} // namespace engine
