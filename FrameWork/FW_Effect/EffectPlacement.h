#pragma once
// Where simple and advanced effects stand: at a map point that follows the camera or at a point
// of their parent, and their z order among their siblings.

namespace engine {
class Node;
}

namespace effectplacement {

enum PosType { kPosMap = 0, kPosParent = 1 };
enum ZType { kZByY = 0, kZBehind = 1, kZTop = 2 };

// Places the node at (x, y), a map point (through the camera) or a point of its parent. Unless
// forced, nothing happens when the place is the last one (lastX, lastY); false then.
bool place(engine::Node& node, int posType, int x, int y, int& lastX, int& lastY, bool force);
// Sets the node's local z order for the z type (by its map y, behind, on top); others leave it.
void applyZOrder(engine::Node& node, int zType, int y);

} // namespace effectplacement
