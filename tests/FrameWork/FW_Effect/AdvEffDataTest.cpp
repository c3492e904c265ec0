/*
 * Checks that a table of compositions survives being written and read, and that cut or odd files
 * give a defined result. The file tests build bytes in memory, either with writeTable or field by
 * field with TaggedFileWriter, and pass them to readTable through readBytes. The manager tests
 * cover editing by id, ordering, and a save and load through the shared FileUtils.
 */
#include "FrameWork/FW_Effect/AdvEffData.h"
#include "FrameWork/FW_Effect/CAdvEffDataMgr.h"
#include "engine/resources/FileUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Mixes full and bare records: composition 7 has a node with two controls and a node with only
// defaults, composition 3 has no nodes.
AdvEffTable sampleTable()
{
    AdvEffTable table;
    auto data = std::make_shared<AdvEffData>();
    data->id = 7;
    data->name = "burst";
    AdvEffNodeData node;
    node.base.start = 100;
    node.base.duration = 900;
    node.base.effect = 5;
    node.base.rotationMax = 45;
    node.ctrls.push_back({10, 90, AE_CTRL_MOVE, {1, 2, 3, 4, 5, 6, 7, 8}});
    node.ctrls.push_back({0, 100, AE_CTRL_ALPHA, {0, 255}});
    data->nodes = {node, AdvEffNodeData{}};
    table[7] = data;
    auto empty = std::make_shared<AdvEffData>();
    empty->id = 3;
    table[3] = empty;
    return table;
}

DataFileResult readBytes(const CDataWriteBuff& bytes, AdvEffTable& table)
{
    return adveffinfo::readTable(bytes.GetData(), unsigned(bytes.GetLength()), table);
}

TEST(AdvEffFile, WrittenTablesReadBackTheSame)
{
    const CDataWriteBuff bytes = adveffinfo::writeTable(sampleTable());
    AdvEffTable table;
    ASSERT_EQ(readBytes(bytes, table), DataFileResult::Complete);
    ASSERT_EQ(table.size(), 2u);
    const AdvEffData& data = *table.at(7);
    EXPECT_EQ(data.name, "burst");
    ASSERT_EQ(data.nodes.size(), 2u);
    EXPECT_EQ(data.nodes[0].base.start, 100);
    EXPECT_EQ(data.nodes[0].base.rotationMax, 45);
    ASSERT_EQ(data.nodes[0].ctrls.size(), 2u);
    EXPECT_EQ(data.nodes[0].ctrls[0].params[7], 8);
    EXPECT_EQ(data.nodes[0].ctrls[1].type, AE_CTRL_ALPHA);
    EXPECT_TRUE(table.at(3)->nodes.empty());
    // Writing the table again and comparing the bytes also covers fields that have no expectation
    // of their own, such as duration and effect.
    const CDataWriteBuff again = adveffinfo::writeTable(table);
    ASSERT_EQ(again.GetLength(), bytes.GetLength());
    EXPECT_EQ(std::memcmp(again.GetData(), bytes.GetData(), size_t(bytes.GetLength())), 0);
}

TEST(AdvEffFile, CountsLargerThanTheFileReadWhatIsThere)
{
    // One composition claiming a million nodes, the one node claiming a million controls, and
    // the control cut after its type: its parameters keep their defaults.
    TaggedFileWriter file(adveffinfo::kFileTag, 1, 1000000);
    CDataWriteBuff& buff = file.buff();
    buff.WriteValue(int32_t{4});
    buff.WriteString("cut");
    buff.WriteValue(int32_t{1000000});
    buff.WriteValue(AdvEffNodeBaseData{});
    buff.WriteValue(int32_t{1000000});
    // The three values are start, end and type; the file ends before the eight parameters.
    for (int32_t value : {25, 75, int(AE_CTRL_TINT)})
        buff.WriteValue(value);
    AdvEffTable table;
    EXPECT_EQ(readBytes(file.buff(), table), DataFileResult::Truncated);
    // A truncated read keeps what it got: one composition, one node and one control out of the
    // million claimed for each.
    ASSERT_EQ(table.size(), 1u);
    const AdvEffData& data = *table.at(4);
    ASSERT_EQ(data.nodes.size(), 1u);
    ASSERT_EQ(data.nodes[0].ctrls.size(), 1u);
    const AdvEffNodeCtrlData& ctrl = data.nodes[0].ctrls[0];
    EXPECT_EQ(ctrl.start, 25);
    EXPECT_EQ(ctrl.end, 75);
    EXPECT_EQ(ctrl.type, AE_CTRL_TINT);
    EXPECT_EQ(ctrl.params, (std::array<int32_t, 8>{}));
}

TEST(AdvEffFile, AControlCutBeforeItsEndKeepsTheDefaultEnd)
{
    TaggedFileWriter file(adveffinfo::kFileTag, 1, 1);
    CDataWriteBuff& buff = file.buff();
    buff.WriteValue(int32_t{4});
    buff.WriteString("");
    buff.WriteValue(int32_t{1});
    buff.WriteValue(AdvEffNodeBaseData{});
    buff.WriteValue(int32_t{1});
    // Only the start is written, so the end of 100 expected below is the default and not file
    // data.
    buff.WriteValue(int32_t{30});
    AdvEffTable table;
    EXPECT_EQ(readBytes(file.buff(), table), DataFileResult::Truncated);
    const AdvEffNodeCtrlData& ctrl = table.at(4)->nodes.at(0).ctrls.at(0);
    EXPECT_EQ(ctrl.start, 30);
    EXPECT_EQ(ctrl.end, 100);
}

TEST(AdvEffFile, ALaterCompositionReplacesAnEarlierOneOfItsId)
{
    TaggedFileWriter file(adveffinfo::kFileTag, 1, 2);
    for (const char* name : {"first", "second"}) {
        file.buff().WriteValue(int32_t{9});
        file.buff().WriteString(name);
        file.buff().WriteValue(int32_t{0});
    }
    AdvEffTable table;
    // Both records are read in full, yet one entry remains because they share id 9; a repeated id
    // does not count as damage.
    EXPECT_EQ(readBytes(file.buff(), table), DataFileResult::Complete);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.at(9)->name, "second");
}

TEST(AdvEffFile, AnotherTagLeavesTheTableEmpty)
{
    TaggedFileWriter file("ParallaxInfo", 1, 0);
    // The table starts with two entries, so finding it empty shows that a rejected read clears it.
    AdvEffTable table = sampleTable();
    EXPECT_EQ(readBytes(file.buff(), table), DataFileResult::Rejected);
    EXPECT_TRUE(table.empty());
}

TEST(AdvEffDataMgr, LookupsEditsAndOrder)
{
    CAdvEffDataMgr mgr;
    mgr.AddDefaultData(20);
    mgr.AddDefaultData(10);
    // The new name marks this entry: if the second AddDefaultData(20) replaced it, the mark would
    // be gone.
    mgr.GetData(20)->name = "kept";
    mgr.AddDefaultData(20);
    EXPECT_EQ(mgr.GetData(20)->name, "kept");
    EXPECT_EQ(mgr.GetDataNum(), 2);
    EXPECT_TRUE(mgr.IsDataExsit(10));
    // ToolGetDataByIndex takes an id, while ToolGetDataByOrder takes a position from 0 in
    // ascending id order: 20 was added first but comes second.
    EXPECT_EQ(mgr.ToolGetDataByIndex(10), mgr.GetData(10));
    EXPECT_EQ(mgr.ToolGetDataByOrder(0)->id, 10);
    EXPECT_EQ(mgr.ToolGetDataByOrder(1)->id, 20);
    EXPECT_EQ(mgr.ToolGetDataByOrder(2), nullptr);
    EXPECT_EQ(mgr.ToolGetDataByOrder(-1), nullptr);
    mgr.DeleteData(10);
    EXPECT_FALSE(mgr.IsDataExsit(10));
    EXPECT_EQ(mgr.GetData(10), nullptr);
}

TEST(AdvEffDataMgr, SavedUnderTheWritableFolderAndLoadedFromIt)
{
    const testsupport::TempDir writable;
    auto& files = engine::FileUtils::getInstance();
    // FileUtils is one shared object, so its paths are kept here and put back at the end;
    // otherwise later tests would look in the temporary folder.
    const std::string oldWritable = files.getWritablePath();
    const auto oldPaths = files.getSearchPaths();
    files.setWritablePath(writable.str());
    files.addSearchPath(writable.str(), true);

    CAdvEffDataMgr mgr;
    // Init is expected to fail here, before a data file has been saved.
    EXPECT_FALSE(mgr.Init());
    mgr.GetTable() = sampleTable();
    ASSERT_TRUE(mgr.SaveDataFile());
    mgr.Release();
    EXPECT_TRUE(mgr.LoadDataFile());
    EXPECT_EQ(mgr.GetDataNum(), 2);
    EXPECT_EQ(mgr.GetData(7)->nodes.size(), 2u);

    files.setSearchPaths(oldPaths);
    files.setWritablePath(oldWritable);
}

} // namespace
