#pragma once
// A display layer holding one parallax node: its sprites scroll at their own rates when the node
// is moved, so far scenery follows the camera less than near scenery.

#include "engine/base/Geometry.h"
#include "engine/scene/Layer.h"

#include <string>

namespace engine {
class ParallaxNode;
class Sprite;
} // namespace engine

class ParallaxLayer : public engine::Layer {
public:
    static ParallaxLayer* create();
    ParallaxLayer() = default;
    ~ParallaxLayer() override;

    bool init() override;
    // A sprite of the file, anchored at its lower-left corner; null when the file cannot be loaded.
    engine::Sprite* addSprite(const std::string& file, int z, engine::Vec2 ratio, engine::Vec2 offset, int tag);
    void clearAllSprite();
    engine::Node* getChild(int tag) const;
    engine::Vec2 getChildRatio(int tag) const;
    void setChildRatio(int tag, engine::Vec2 ratio);
    engine::Vec2 getChildOffset(int tag) const;
    void setChildOffset(int tag, engine::Vec2 offset);
    // Moves the parallax node, and with it every sprite by its ratio.
    void MovePos(int x, int y);

    engine::ParallaxNode* getParallaxNode() const { return m_parallax; }

private:
    engine::ParallaxNode* m_parallax = nullptr;
};
