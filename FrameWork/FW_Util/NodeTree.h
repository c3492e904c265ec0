#pragma once
// Walks a node and all its descendants, parents before children.

#include "engine/scene/Node.h"

template <typename Apply>
void forEachNodeInTree(engine::Node* node, const Apply& apply)
{
    apply(node);
    for (engine::Node* child : node->getChildren())
        forEachNodeInTree(child, apply);
}
