#pragma once
// One node of a behaviour tree: kinds, eight parameters, a name and up to nine ordered children.
// Its id spells the path from the root: the parent's id x 10 + its 1-based position.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CBevTreeNode {
public:
    static constexpr int kMaxChildren = 9;
    static constexpr int kParamCount = 8;
    using Params = std::array<int32_t, kParamCount>;

    CBevTreeNode() = default;
    ~CBevTreeNode();
    CBevTreeNode(const CBevTreeNode&) = delete;
    CBevTreeNode& operator=(const CBevTreeNode&) = delete;

    static CBevTreeNode* CreateRoot();
    void InitAsRoot();

    // Takes ownership and appends; returns the 1-based position, 0 when refused (null, nine
    // children already, a node that has a parent, or this node or one of its ancestors), in which
    // case the caller keeps the child.
    int AddToMe(CBevTreeNode* child);
    // Deletes the child with its subtree and renumbers the rest; nothing when it is not a child.
    void RemoveFromMe(CBevTreeNode* child);
    void ReorderChild();
    void Up();
    void Down();

    int id() const { return _id; }
    int basetype() const { return _basetype; }
    int exectype() const { return _exectype; }
    int getParaByOrder(int i) const { return i >= 0 && i < kParamCount ? _params[i] : 0; }
    const Params& params() const { return _params; }
    const std::string& name() const { return _name; }
    CBevTreeNode* parent() const { return _parent; }
    int child_num() const { return static_cast<int>(_children.size()); }
    CBevTreeNode* get_child(int i) const;

    void SetKinds(int basetype, int exectype, const Params& params);
    void SetName(std::string name) { _name = std::move(name); }

    // Kinds, parameters, name and children, depth first; ids and parents are rebuilt on reading.
    template <typename IO, typename Self>
    static void visitFields(IO& io, Self& self);

private:
    // Swaps with the sibling at offset (-1 or +1) when this node really is its parent's child.
    void swapWithSibling(int offset);
    int positionInParent() const;
    bool isSelfOrAncestor(const CBevTreeNode* node) const;

    int _id = 0;
    int _basetype = -1;
    int _exectype = -1;
    Params _params{};
    std::string _name;
    CBevTreeNode* _parent = nullptr;
    std::vector<CBevTreeNode*> _children;
};

template <typename IO, typename Self>
void CBevTreeNode::visitFields(IO& io, Self& self)
{
    io.value("basetype", self._basetype);
    io.value("exectype", self._exectype);
    io.array("params", self._params);
    io.text("name", self._name);
    if constexpr (IO::kReading) {
        // Adding rebuilds the ids; a child past the ninth is dropped.
        io.readEach("children", [&](auto& childIo) {
            auto* child = new CBevTreeNode();
            visitFields(childIo, *child);
            if (!self.AddToMe(child)) {
                delete child;
                io.ignoredItem("a node holds at most 9 children");
            }
        });
    } else {
        io.writeEach("children", self._children.size(),
                     [&](auto& childIo, size_t i) { visitFields(childIo, std::as_const(*self._children[i])); });
    }
}
