/*
 * Owns the behaviour trees in a map from tree id to root and moves them to and from the tagged
 * file format. Loading sets the current trees aside and then fills the map record by record;
 * saving writes the map in ascending id. Editing calls work on nodes in place and leave ownership
 * of children to their parent node.
 */
#include "FrameWork/battle/CBevTreeDataMgr.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/script/ScriptCall.h"

#include <algorithm>
#include <iterator>

CBevTreeDataMgr* CBevTreeDataMgr::instance()
{
    static CBevTreeDataMgr manager;
    return &manager;
}

void CBevTreeDataMgr::setAsideCurrentTrees()
{
    // Ownership passes to the unique_ptr, so clearing the map afterwards frees nothing.
    for (auto& [id, root] : _trees)
        _setAside.emplace_back(root);
    _trees.clear();
}

void CBevTreeDataMgr::ReleaseAll()
{
    // The map holds raw pointers, so its trees are deleted by hand, while clearing _setAside
    // deletes the others. Node pointers obtained earlier are invalid after this.
    for (auto& [id, root] : _trees)
        delete root;
    _trees.clear();
    _setAside.clear();
}

void CBevTreeDataMgr::storeTree(int32_t treeId, CBevTreeNode* root)
{
    // A new id starts with a null slot, where delete does nothing. When an id occurs twice in a
    // file, the later tree replaces and frees the earlier one.
    CBevTreeNode*& slot = _trees[treeId];
    delete slot;
    slot = root;
}

bool CBevTreeDataMgr::LoadBevTreeData()
{
    const engine::Data bytes = engine::FileUtils::getInstance().getDataFromFile(kFilePath);
    // Truncated or damaged data still counts as loaded, since the trees read before the problem
    // are kept.
    return LoadFromBytes(bytes.data(), static_cast<unsigned>(bytes.size())) != DataFileResult::Rejected;
}

DataFileResult CBevTreeDataMgr::LoadFromBytes(const void* data, unsigned size)
{
    // Done before the envelope is checked, so a rejected load also leaves the map empty.
    setAsideCurrentTrees();
    TaggedFileReader file;
    if (!file.openBytes(data, size, kFormat.tag))
        return DataFileResult::Rejected;
    return readTaggedRecords(file, kFormat, [&](BinaryRecordReader& io) {
        int32_t treeId = 0;
        io.value("id", treeId);
        // Held by a unique_ptr until the record proves readable; a damaged tree is freed here
        // instead of being stored.
        auto root = std::make_unique<CBevTreeNode>();
        CBevTreeNode::visitFields(io, *root);
        if (!io.damaged())
            storeTree(treeId, root.release());
        return treeId;
    });
}

CDataWriteBuff CBevTreeDataMgr::SaveToBytes() const
{
    // The number of trees is known up front, so the count needs no later patch.
    TaggedFileWriter file(kFormat.tag, kFormat.newestVersion, GetBevTreeNum());
    BinaryRecordWriter io(file.buff(), kFormat.newestVersion);
    for (const auto& [id, root] : _trees) {
        io.value("id", id);
        CBevTreeNode::visitFields(io, std::as_const(*root));
    }
    // buff() returns a reference, so without the move the whole buffer would be copied.
    return std::move(file.buff());
}

bool CBevTreeDataMgr::SaveBevTreeData() const { return SaveToBytes().SaveToFile(kFilePath); }

CBevTreeNode* CBevTreeDataMgr::CreateBevTree(int treeId)
{
    // An existing tree is returned with its contents untouched, not reset.
    if (CBevTreeNode* existing = GetBevTree(treeId))
        return existing;
    CBevTreeNode* root = CBevTreeNode::CreateRoot();
    _trees[treeId] = root;
    return root;
}

void CBevTreeDataMgr::DeleteBevTree(int treeId)
{
    const auto found = _trees.find(treeId);
    if (found == _trees.end())
        return;
    // Deleting the root frees its whole subtree, so pointers to any of its nodes become invalid.
    delete found->second;
    _trees.erase(found);
}

CBevTreeNode* CBevTreeDataMgr::GetBevTree(int treeId) const
{
    // Uses find because indexing the map would insert a null tree for an unknown id.
    const auto found = _trees.find(treeId);
    return found != _trees.end() ? found->second : nullptr;
}

CBevTreeNode* CBevTreeDataMgr::GetBevTreeByOrder(int order, int& treeId) const
{
    treeId = -1;
    if (order < 0 || order >= GetBevTreeNum())
        return nullptr;
    // Map iterators advance one step at a time, so the cost grows with order.
    const auto entry = std::next(_trees.begin(), order);
    treeId = entry->first;
    return entry->second;
}

CBevTreeNode* CBevTreeDataMgr::AddChild(CBevTreeNode* node, int basetype, int exectype,
                                        const CBevTreeNode::Params* params)
{
    if (!node)
        return nullptr;
    auto child = std::make_unique<CBevTreeNode>();
    child->SetKinds(basetype, exectype, params ? *params : CBevTreeNode::Params{});
    // AddToMe answers 0 when it refuses the child, which the unique_ptr then frees. Ownership is
    // released only once the parent holds it.
    if (!node->AddToMe(child.get()))
        return nullptr;
    return child.release();
}

void CBevTreeDataMgr::ChangeNode(CBevTreeNode* node, int basetype, int exectype, const CBevTreeNode::Params* params)
{
    // Null params reset all parameters to 0 rather than keeping the old ones. The node's id and
    // children stay.
    if (node)
        node->SetKinds(basetype, exectype, params ? *params : CBevTreeNode::Params{});
}

CBevTreeNode::Params CBevTreeDataMgr::paramsFrom(const std::vector<int>& values)
{
    if (values.size() > CBevTreeNode::Params().size())
        engine::log("<CBevTreeDataMgr>a node takes %zu parameters; the other %zu are left out",
                    CBevTreeNode::Params().size(), values.size() - CBevTreeNode::Params().size());
    CBevTreeNode::Params params{};
    // Copies no more than either side holds: {5, 7} becomes 5, 7 and then zeros.
    std::copy_n(values.begin(), std::min(values.size(), params.size()), params.begin());
    return params;
}

CBevTreeNode* CBevTreeDataMgr::AddChild(CBevTreeNode* node, int basetype, int exectype, const std::vector<int>& params)
{
    const CBevTreeNode::Params fixed = paramsFrom(params);
    return AddChild(node, basetype, exectype, &fixed);
}

CBevTreeNode* CBevTreeDataMgr::AddChild(CBevTreeNode* node, int basetype, int exectype)
{
    // The typed null pointer selects the Params overload, which then uses zeros.
    return AddChild(node, basetype, exectype, static_cast<const CBevTreeNode::Params*>(nullptr));
}

void CBevTreeDataMgr::ChangeNode(CBevTreeNode* node, int basetype, int exectype, const std::vector<int>& params)
{
    const CBevTreeNode::Params fixed = paramsFrom(params);
    ChangeNode(node, basetype, exectype, &fixed);
}

void CBevTreeDataMgr::ChangeNode(CBevTreeNode* node, int basetype, int exectype)
{
    ChangeNode(node, basetype, exectype, static_cast<const CBevTreeNode::Params*>(nullptr));
}

void CBevTreeDataMgr::RemoveChildFromParent(CBevTreeNode* node)
{
    // The parent deletes the node and renumbers the rest, so the caller's pointer is invalid
    // afterwards. A root has no parent and is left alone; DeleteBevTree removes it.
    if (node && node->parent())
        node->parent()->RemoveFromMe(node);
}

CBevTreeNode* CBevTreeDataMgr::GetNodeFormTree(CBevTreeNode* node, int id) const
{
    if (!node)
        return nullptr;
    if (node->id() == id)
        return node;
    // Depth first, children in order; should an id occur twice, the first match in that order
    // wins.
    for (int i = 0; i < node->child_num(); ++i)
        if (CBevTreeNode* found = GetNodeFormTree(node->get_child(i), id))
            return found;
    return nullptr;
}

void CBevTreeDataMgr::ToolAddCharaFunc(int a, int64_t charaId, int b, int c, int d) const
{
    // The handler stays -1 until RegistToolAddCharaFunc sets it.
    engine::callScriptHandler(_addCharaHandler, a, charaId, b, c, d);
}

void CBevTreeDataMgr::ToolAttachAIFunc(int a, int64_t charaId, int b) const
{
    engine::callScriptHandler(_attachAIHandler, a, charaId, b);
}

void CBevTreeDataMgr::ToolDelAllCharaFunc() const
{
    engine::callScriptHandler(_delAllCharaHandler);
}
