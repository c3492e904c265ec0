#pragma once
// Scrolls its children at their own rates: each child added with a ratio and an offset is placed
// at ratio x the parallax node's position plus the offset (in the parallax node's parent's space),
// so far layers move less than near ones.

#include "engine/base/Ref.h"
#include "engine/scene/Node.h"

#include <vector>

namespace engine {

class ParallaxNode : public Node {
public:
    static ParallaxNode* create();

    using Node::addChild;
    void addChild(Node* child, int localZOrder, Vec2 ratio, Vec2 offset);

    // By child or by tag; false (nothing changed) when it is no parallax child of this node.
    bool setChildRatio(Node* child, Vec2 ratio);
    bool setChildRatio(int tag, Vec2 ratio);
    bool setChildOffset(Node* child, Vec2 offset);
    bool setChildOffset(int tag, Vec2 offset);
    // Zero when it is no parallax child of this node.
    Vec2 getChildRatio(const Node* child) const;
    Vec2 getChildRatio(int tag) const;
    Vec2 getChildOffset(const Node* child) const;
    Vec2 getChildOffset(int tag) const;

    // Places the parallax children for the current position, then draws as any node.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

private:
    struct Layer {
        RefPtr<Node> child;
        Vec2 ratio;
        Vec2 offset;
    };

    Layer* find(const Node* child);
    const Layer* find(const Node* child) const;
    // Forgets children that were removed since (they are held until then).
    void forgetRemoved();
    void place(const Layer& layer) const;

    std::vector<Layer> _layers;
};

} // namespace engine
