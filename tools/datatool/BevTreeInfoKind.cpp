/*
 * Converts behaviour trees between their binary form and JSON, with a local CBevTreeDataMgr as the
 * store in between. CBevTreeNode::visitFields serves both the writer and the reader, so the two
 * directions share one description of a node.
 */
#include "FrameWork/battle/CBevTreeDataMgr.h"
#include "tools/datatool/DataKinds.h"
#include "tools/datatool/JsonRecordIO.h"

#include <utility>
#include <vector>

namespace datatool {

namespace {

DataFileResult toJson(const void* data, unsigned size, std::string& json)
{
    CBevTreeDataMgr trees;
    const DataFileResult result = trees.LoadFromBytes(data, size);
    // A copy of ids and node pointers for access by index. The nodes stay with trees, which must
    // outlive the writing.
    std::vector<std::pair<int32_t, const CBevTreeNode*>> entries(trees.trees().begin(), trees.trees().end());
    json = writeDocument(CBevTreeDataMgr::kFormat.tag, "trees", CBevTreeDataMgr::kFormat.newestVersion,
                         entries.size(), [&](JsonRecordWriter& io, size_t i) {
                             io.value("id", entries[i].first);
                             io.object("root", [&] { CBevTreeNode::visitFields(io, *entries[i].second); });
                         });
    return result;
}

std::string toBinary(const rapidjson::Value& root, CDataWriteBuff& out)
{
    CBevTreeDataMgr trees;
    JsonRecordReader reader(CBevTreeDataMgr::kFormat.newestVersion);
    reader.readDocument(root, CBevTreeDataMgr::kFormat.tag, "trees", "id", [&](JsonRecordReader& io) {
        int32_t id = 0;
        io.value("id", id);
        // Checked before CreateBevTree, so a repeated id is reported and the tree read earlier
        // stays untouched.
        if (io.ok() && trees.isBevTreeExsit(id))
            return io.failRecord("id " + std::to_string(id) + " appears twice");
        CBevTreeNode* tree = trees.CreateBevTree(id);
        io.object("root", [&] { CBevTreeNode::visitFields(io, *tree); });
    });
    // After any failed record nothing is saved, and the returned message is not empty.
    if (reader.ok())
        out = trees.SaveToBytes();
    return reader.error();
}

} // namespace

const DataKind& bevTreeInfoKind()
{
    static const DataKind kind{"BevTreeInfo", "assets/data/bev_tree.bin",
                               "behaviour trees: nodes with kinds, parameters, names and children", toJson, toBinary};
    return kind;
}

} // namespace datatool
