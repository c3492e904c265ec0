/*
 * Keeps a tree of nodes in which each parent owns its children and ids spell the path from the
 * root. Adding, removing and swapping children all end in ReorderChild, which rebuilds the ids
 * below a node, so an id is valid only until the next change among its siblings or ancestors.
 */
#include "FrameWork/battle/CBevTreeNode.h"

#include <algorithm>

namespace {

// Ids deeper than nine levels no longer fit an int32; they wrap instead of overflowing.
int childId(int parentId, int position)
{
    // Appends the position as a decimal digit: the third child of node 12 gets 123.
    return static_cast<int>(static_cast<uint32_t>(parentId) * 10u + static_cast<uint32_t>(position));
}

} // namespace

CBevTreeNode::~CBevTreeNode()
{
    // Frees the subtree recursively but does not touch the parent's list; RemoveFromMe takes the
    // node out of it first.
    for (CBevTreeNode* child : _children)
        delete child;
}

CBevTreeNode* CBevTreeNode::CreateRoot()
{
    auto* root = new CBevTreeNode();
    root->InitAsRoot();
    return root;
}

void CBevTreeNode::InitAsRoot()
{
    // With id 0 the root's children are numbered from 1.
    _id = 0;
    _basetype = 1;
    ReorderChild();
}

bool CBevTreeNode::isSelfOrAncestor(const CBevTreeNode* node) const
{
    for (const CBevTreeNode* n = this; n; n = n->_parent)
        if (n == node)
            return true;
    return false;
}

// Returns the child's position counted from 1, or 0 when it is refused. Ownership passes to this
// node only on a non-zero result.
int CBevTreeNode::AddToMe(CBevTreeNode* child)
{
    // A node that another one owns, or one of this node's own ancestors, would be owned twice.
    if (!child || child_num() >= kMaxChildren || child->_parent || isSelfOrAncestor(child))
        return 0;
    child->_parent = this;
    _children.push_back(child);
    const int position = child_num();
    child->_id = childId(_id, position);
    // A child that brings a subtree along gets its descendants' ids rebuilt too.
    child->ReorderChild();
    return position;
}

void CBevTreeNode::RemoveFromMe(CBevTreeNode* child)
{
    const auto found = std::find(_children.begin(), _children.end(), child);
    if (!child || found == _children.end())
        return;
    _children.erase(found);
    delete child;
    // Later siblings move up: after 12 is removed, the former 13 becomes 12.
    ReorderChild();
}

void CBevTreeNode::ReorderChild()
{
    for (int i = 0; i < child_num(); ++i) {
        // The child's id must be set before the recursion, which derives the grandchildren's ids
        // from it.
        _children[i]->_id = childId(_id, i + 1);
        _children[i]->ReorderChild();
    }
}

int CBevTreeNode::positionInParent() const
{
    if (!_parent || _id == -1)
        return 0;
    const int position = _id % 10;
    // The last digit is only a guess until the slot really holds this node; a wrapped id can fail
    // here and gives 0.
    if (position < 1 || position > _parent->child_num() || _parent->_children[position - 1] != this)
        return 0;
    return position;
}

void CBevTreeNode::swapWithSibling(int offset)
{
    const int position = positionInParent();
    const int other = position + offset;
    // The first child cannot go up nor the last one down; both calls change nothing.
    if (position == 0 || other < 1 || other > _parent->child_num())
        return;
    std::swap(_parent->_children[position - 1], _parent->_children[other - 1]);
    _parent->ReorderChild();
}

void CBevTreeNode::Up() { swapWithSibling(-1); }

void CBevTreeNode::Down() { swapWithSibling(+1); }

CBevTreeNode* CBevTreeNode::get_child(int i) const
{
    // Counts from 0, unlike the positions that AddToMe returns.
    return i >= 0 && i < child_num() ? _children[i] : nullptr;
}

void CBevTreeNode::SetKinds(int basetype, int exectype, const Params& params)
{
    _basetype = basetype;
    _exectype = exectype;
    _params = params;
}
