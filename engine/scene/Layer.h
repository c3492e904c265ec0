#pragma once
// A full-screen container: the size of the visible area, its lower-left corner at its position.

#include "engine/scene/Node.h"

namespace engine {

class Layer : public Node {
public:
    static Layer* create();
    bool init() override;
};

} // namespace engine
