#pragma once
// Every behaviour tree by tree id: loaded from and saved to the behaviour-tree file, walked and
// edited by the scripts and their editing tool.

#include "FrameWork/FW_Util/DataWriteBuff.h"
#include "FrameWork/FW_Util/TaggedFile.h"
#include "FrameWork/battle/CBevTreeNode.h"
#include "FrameWork/battle/RecordIO.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CBevTreeDataMgr {
public:
    static constexpr TaggedFileFormat kFormat{"BevTreeInfo", 1, "CBevTreeDataMgr", "tree"};
    static constexpr const char* kFilePath = "assets/data/bev_tree.bin";

    static CBevTreeDataMgr* instance();

    CBevTreeDataMgr() = default;
    ~CBevTreeDataMgr() { ReleaseAll(); }
    CBevTreeDataMgr(const CBevTreeDataMgr&) = delete;
    CBevTreeDataMgr& operator=(const CBevTreeDataMgr&) = delete;

    // Reads the file through the file utilities; false for no data or another kind of file.
    bool LoadBevTreeData();
    // Writes the file relative to the working directory; false when it cannot be written.
    bool SaveBevTreeData() const;
    // Deletes every tree, including those an earlier load set aside.
    void ReleaseAll();

    DataFileResult LoadFromBytes(const void* data, unsigned size);
    CDataWriteBuff SaveToBytes() const;

    CBevTreeNode* CreateBevTree(int treeId);
    void DeleteBevTree(int treeId);
    CBevTreeNode* GetBevTree(int treeId) const;
    bool isBevTreeExsit(int treeId) const { return _trees.count(treeId) > 0; }
    int GetBevTreeNum() const { return static_cast<int>(_trees.size()); }
    // The order-th tree in ascending id with its id; null and -1 when out of range.
    CBevTreeNode* GetBevTreeByOrder(int order, int& treeId) const;
    const std::map<int32_t, CBevTreeNode*>& trees() const { return _trees; }

    // params: the eight parameters (null: all 0).
    CBevTreeNode* AddChild(CBevTreeNode* node, int basetype, int exectype, const CBevTreeNode::Params* params);
    void ChangeNode(CBevTreeNode* node, int basetype, int exectype, const CBevTreeNode::Params* params);
    // The scripts' forms: up to eight parameters in a list (the missing ones 0), or none.
    CBevTreeNode* AddChild(CBevTreeNode* node, int basetype, int exectype, const std::vector<int>& params);
    CBevTreeNode* AddChild(CBevTreeNode* node, int basetype, int exectype);
    void ChangeNode(CBevTreeNode* node, int basetype, int exectype, const std::vector<int>& params);
    void ChangeNode(CBevTreeNode* node, int basetype, int exectype);
    void RemoveChildFromParent(CBevTreeNode* node);
    // The node with that id in node's subtree (node included), or null.
    CBevTreeNode* GetNodeFormTree(CBevTreeNode* node, int id) const;

    void RegistToolAddCharaFunc(int handler) { _addCharaHandler = handler; }
    void RegistToolDelAllCharaFunc(int handler) { _delAllCharaHandler = handler; }
    void RegistToolAttachAIFunc(int handler) { _attachAIHandler = handler; }
    int addCharaHandler() const { return _addCharaHandler; }
    int delAllCharaHandler() const { return _delAllCharaHandler; }
    int attachAIHandler() const { return _attachAIHandler; }
    // Call the editing tool's script hooks; nothing when a hook is not registered.
    void ToolAddCharaFunc(int a, int64_t charaId, int b, int c, int d) const;
    void ToolAttachAIFunc(int a, int64_t charaId, int b) const;
    void ToolDelAllCharaFunc() const;

private:
    static CBevTreeNode::Params paramsFrom(const std::vector<int>& values);
    // Trees a reload replaced: scripts may still hold them, so they live until ReleaseAll.
    void setAsideCurrentTrees();
    void storeTree(int32_t treeId, CBevTreeNode* root);

    std::map<int32_t, CBevTreeNode*> _trees;
    std::vector<std::unique_ptr<CBevTreeNode>> _setAside;
    int _addCharaHandler = -1;
    int _delAllCharaHandler = -1;
    int _attachAIHandler = -1;
};
