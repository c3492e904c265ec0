/*
 * Converts the advanced effect table between its binary form and JSON. Both directions go through
 * the same templated visit functions, once with a writer and once with a reader, so a field's key
 * is spelled in one place. The table itself is read and written by the adveffinfo functions, and
 * the functions here move it to and from the document. advEffInfoKind offers the pair to the rest
 * of the tool.
 */
#include "FrameWork/FW_Effect/AdvEffData.h"
#include "tools/datatool/DataKinds.h"
#include "tools/datatool/JsonRecordIO.h"

#include <vector>

namespace datatool {

namespace {

// Base is const when writing and mutable when reading. The strings are the keys of the JSON
// document, so renaming one stops existing documents from matching; a new field added here is
// covered in both directions.
template <typename IO, typename Base>
void visitNodeBase(IO& io, Base& base)
{
    io.value("start", base.start);
    io.value("duration", base.duration);
    io.value("effect", base.effect);
    io.value("loop", base.loop);
    io.value("fps", base.fps);
    io.value("x", base.x);
    io.value("y", base.y);
    io.value("spreadX", base.spreadX);
    io.value("spreadY", base.spreadY);
    io.value("red", base.red);
    io.value("green", base.green);
    io.value("blue", base.blue);
    io.value("redMax", base.redMax);
    io.value("greenMax", base.greenMax);
    io.value("blueMax", base.blueMax);
    io.value("alpha", base.alpha);
    io.value("alphaMax", base.alphaMax);
    io.value("scaleX", base.scaleX);
    io.value("scaleY", base.scaleY);
    io.value("scaleMax", base.scaleMax);
    io.value("rotation", base.rotation);
    io.value("rotationMax", base.rotationMax);
}

template <typename IO, typename Ctrl>
void visitCtrl(IO& io, Ctrl& ctrl)
{
    io.value("start", ctrl.start);
    io.value("end", ctrl.end);
    io.value("type", ctrl.type);
    io.array("params", ctrl.params);
}

// What a designer leaves out shows the effect untinted, opaque and at full size.
AdvEffNodeData freshNode()
{
    AdvEffNodeData node;
    node.base.red = node.base.green = node.base.blue = 255;
    node.base.alpha = 255;
    node.base.scaleX = 100;
    return node;
}

template <typename IO, typename Node>
void visitNode(IO& io, Node& node)
{
    visitNodeBase(io, node.base);
    // The generic lambda lets the same line serve the writer with const controls and the reader
    // with mutable ones.
    io.list("controls", node.ctrls, [](auto& ctrlIO, auto& ctrl) { visitCtrl(ctrlIO, ctrl); });
}

DataFileResult toJson(const void* data, unsigned size, std::string& json)
{
    AdvEffTable table;
    // Whatever could be read is still written to json, even when the result is not Complete; the
    // caller decides by the returned result.
    const DataFileResult result = adveffinfo::readTable(data, size, table);
    // writeDocument asks for entries by index, which the table does not offer directly. The
    // pointers are borrowed, so table must live until the document is written.
    std::vector<const AdvEffData*> entries;
    for (const auto& [id, entry] : table)
        entries.push_back(entry.get());
    json = writeDocument(adveffinfo::kFileTag, "effects", adveffinfo::kVersion, entries.size(),
                         [&](JsonRecordWriter& io, size_t i) {
                             const AdvEffData& entry = *entries[i];
                             io.value("id", entry.id);
                             io.text("name", entry.name);
                             io.list("nodes", entry.nodes, [](JsonRecordWriter& nodeIO, const AdvEffNodeData& node) {
                                 visitNode(nodeIO, node);
                             });
                         });
    return result;
}

// Returns an empty string on success and the reader's message otherwise. The output buffer is
// assigned only on success.
std::string toBinary(const rapidjson::Value& root, CDataWriteBuff& out)
{
    AdvEffTable table;
    JsonRecordReader reader(adveffinfo::kVersion);
    reader.readDocument(root, adveffinfo::kFileTag, "effects", "id", [&](JsonRecordReader& io) {
        auto entry = std::make_shared<AdvEffData>();
        io.value("id", entry->id);
        io.text("name", entry->name);
        io.readEach("nodes", [&](JsonRecordReader& nodeIO) {
            // The node gets its defaults before its fields are read, so a key the document leaves
            // out keeps them. That is why nodes are read with readEach here and not with the list
            // call used for writing.
            entry->nodes.push_back(freshNode());
            visitNode(nodeIO, entry->nodes.back());
        });
        // A failed record is not entered, so its id cannot cause a second, misleading message.
        // emplace does not replace: if two records have id 7, the first stays and the second is
        // reported.
        if (io.ok() && !table.emplace(entry->id, entry).second)
            io.failRecord("advanced effect " + std::to_string(entry->id) + " is listed twice");
    });
    if (reader.ok())
        out = adveffinfo::writeTable(table);
    return reader.error();
}

} // namespace

const DataKind& advEffInfoKind()
{
    // Built on the first call and kept, so callers may hold on to the reference.
    static const DataKind kind{adveffinfo::kFileTag, adveffinfo::kFilePath,
                               "advanced effects: timed nodes of simple effects with their controls", toJson,
                               toBinary};
    return kind;
}

} // namespace datatool
