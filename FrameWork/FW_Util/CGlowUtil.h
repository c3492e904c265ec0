#pragma once
// Draws a node tree through the distance-field glow program in a colour, and back.

#include "engine/base/Geometry.h"
#include "engine/scene/Node.h"

class CGlowUtil {
public:
    // The glow program on the node and every child, its "v_effectColor" the colour (0 to 1).
    static void addGlowToNode(engine::Node* node, const engine::Color3B& colour);
    // The position-texture-colour program on the node and every child.
    static void removeGlowFromNode(engine::Node* node);
};
