/*
 * Turns an effect's logical position and z type into a node position and local z order. The caller
 * owns the last-position pair and passes it back on each call, which lets unchanged positions be
 * skipped.
 */
#include "FrameWork/FW_Effect/EffectPlacement.h"

#include "FrameWork/FW_GameScene/CCamera.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"

namespace effectplacement {

namespace {

constexpr int kBehindZOrder = -1;
constexpr int kTopZOrder = 9999;

} // namespace

// Map positions follow the camera, so they are re-placed whenever the screen pixel changes;
// positions in the parent only when set.
bool place(engine::Node& node, int posType, int x, int y, int& lastX, int& lastY, bool force)
{
    if (posType == kPosMap) {
        const engine::Vec2 screen = CCamera::instance()->convertWorldToScreen(x, y);
        // Compared as whole pixels, so camera movement within a pixel does not move the node. The
        // pair holds screen pixels here but parent coordinates below.
        const int sx = int(screen.x);
        const int sy = int(screen.y);
        if (!force && sx == lastX && sy == lastY)
            return false;
        lastX = sx;
        lastY = sy;
        const float windowHeight = engine::Director::getInstance()->getVisibleSize().height;
        // Screen y runs down and node y up: at height 640, sy 50 becomes 590.
        node.setPosition(float(sx), windowHeight - float(sy));
    } else if (posType == kPosParent) {
        if (!force && x == lastX && y == lastY)
            return false;
        lastX = x;
        lastY = y;
        node.setPosition(float(x), float(y));
    }
    return true;
}

void applyZOrder(engine::Node& node, int zType, int y)
{
    switch (zType) {
    case kZByY:
        // A larger map y draws in front; y 0 gives 1, still above kBehindZOrder.
        node.setLocalZOrder(y + 1);
        break;
    case kZBehind:
        node.setLocalZOrder(kBehindZOrder);
        break;
    case kZTop:
        node.setLocalZOrder(kTopZOrder);
        break;
    default:
        break;
    }
}

} // namespace effectplacement
