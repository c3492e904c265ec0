/*
 * Converts the effect table to and from the bytes of a tagged file, one record per composition:
 * id, name, node count, then for each node its base fields, a control count and the controls.
 * Reading goes from readTable through readComposition to readNode, and writeTable emits the same
 * values in the same order, so a change of layout has to be made on both sides.
 */
#include "FrameWork/FW_Effect/AdvEffData.h"

namespace adveffinfo {

namespace {

// Field by field, so that a record cut short keeps its defaults from the first missing field on.
template <typename Record>
void popInts(CDataReadBuff& buff, Record& record)
{
    // The record is taken as a plain run of int32_t and may hold nothing else: AdvEffNodeCtrlData
    // counts as 11 values, its params array included. The static_asserts beside the structs catch
    // a changed size.
    auto* fields = reinterpret_cast<int32_t*>(&record);
    for (size_t i = 0; i < sizeof(Record) / sizeof(int32_t); ++i)
        buff.PopValue(fields[i]);
}

// Stored counts are not trusted: reading stops when the data does.
bool canRead(const CDataReadBuff& buff) { return buff.GetRemainSize() > 0 && !buff.HadShortRead(); }

void readNode(CDataReadBuff& buff, AdvEffNodeData& node)
{
    popInts(buff, node.base);
    int32_t ctrlCount = 0;
    buff.PopValue(ctrlCount);
    for (int32_t i = 0; i < ctrlCount && canRead(buff); ++i) {
        AdvEffNodeCtrlData ctrl;
        popInts(buff, ctrl);
        node.ctrls.push_back(ctrl);
    }
}

void readComposition(CDataReadBuff& buff, AdvEffTable& table)
{
    auto data = std::make_shared<AdvEffData>();
    buff.PopValue(data->id);
    buff.PopString(data->name);
    int32_t nodeCount = 0;
    buff.PopValue(nodeCount);
    for (int32_t i = 0; i < nodeCount && canRead(buff); ++i)
        readNode(buff, data->nodes.emplace_back());
    const int32_t id = data->id;
    table[id] = std::move(data);
}

} // namespace

// Adds to the table without emptying it, so entries whose ids the file lacks stay; the overload
// for raw bytes clears first, even when it then rejects the data.
DataFileResult readTable(TaggedFileReader& file, AdvEffTable& table)
{
    const int read = file.readRecords([&](CDataReadBuff& buff) { readComposition(buff, table); });
    return file.resultAfter(read);
}

DataFileResult readTable(const void* data, unsigned size, AdvEffTable& table)
{
    table.clear();
    TaggedFileReader file;
    if (!file.openBytes(data, size, kFileTag))
        return DataFileResult::Rejected;
    return readTable(file, table);
}

CDataWriteBuff writeTable(const AdvEffTable& table)
{
    TaggedFileWriter file(kFileTag, kVersion, static_cast<int>(table.size()));
    CDataWriteBuff& buff = file.buff();
    for (const auto& [id, data] : table) {
        buff.WriteValue(data->id);
        buff.WriteString(data->name);
        buff.WriteValue(static_cast<int32_t>(data->nodes.size()));
        for (const AdvEffNodeData& node : data->nodes) {
            buff.WriteValue(node.base);
            buff.WriteValue(static_cast<int32_t>(node.ctrls.size()));
            for (const AdvEffNodeCtrlData& ctrl : node.ctrls)
                buff.WriteValue(ctrl);
        }
    }
    return std::move(file.buff());
}

} // namespace adveffinfo
