/*
 * Checks datatool's EffInfo kind, whose files hold a table of effects looked up by id. The tool
 * runs as a child process in the fixture's temporary folder, and effinfo::readTable, the game's
 * reader, shows what the built bytes mean. The tests cover the demo's source, fields left out of
 * the JSON, mistakes in it, and a binary file of version 1.
 */
#include "FrameWork/FW_Effect/EffInfo.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class EffInfoKind : public testing::Test {
protected:
    testsupport::ProgramResult run(const std::vector<std::string>& args) { return testsupport::runProgram(GC_DATATOOL, args); }
    std::string path(const std::string& name) const { return dir.file(name).string(); }
    std::string read(const std::string& name) const { return testsupport::readWholeFile(dir.file(name)); }

    // JSON text -> the table the game reads from the built file.
    EffInfoTable build(const std::string& json, testsupport::ProgramResult* result = nullptr)
    {
        // A failed conversion is not reported here. A caller that cares passes a result and checks
        // the exit code itself; the table then holds whatever could be read from out.bin.
        const testsupport::ProgramResult r = run({"to-bin", dir.write("in.json", json), path("out.bin")});
        if (result)
            *result = r;
        EffInfoTable table;
        const std::string bytes = read("out.bin");
        effinfo::readTable(bytes.data(), unsigned(bytes.size()), table);
        return table;
    }

    testsupport::TempDir dir;
};

TEST_F(EffInfoKind, TheDemoSourceRoundTripsAndTheGameReadsIt)
{
    const std::string source = std::string(GC_SOURCE_DIR) + "/demo/data/eff_info.json";
    ASSERT_EQ(run({"to-bin", source, path("first.bin")}).exitCode, 0);
    ASSERT_EQ(run({"to-json", path("first.bin"), path("first.json")}).exitCode, 0);
    ASSERT_EQ(run({"to-bin", path("first.json"), path("second.bin")}).exitCode, 0);
    EXPECT_EQ(read("second.bin"), read("first.bin"));

    const std::string bytes = read("first.bin");
    EffInfoTable table;
    ASSERT_EQ(effinfo::readTable(bytes.data(), unsigned(bytes.size()), table), DataFileResult::Complete);
    // Checked with ASSERT because the lines below need entry 3 to be there.
    ASSERT_EQ(table.count(3), 1u);
    EXPECT_EQ(table.at(3).spotX, 48);
    EXPECT_EQ(table.at(3).dirType, 1);
    EXPECT_NE(run({"kinds"}).output.find("EffInfo"), std::string::npos);
}

TEST_F(EffInfoKind, LeftOutFieldsAreTheDefaultsOfAnEffectWithoutAnEntry)
{
    // Only the id and fps are given. The spot must come out as 240, 325 and not as zeros, whereas
    // scale and dirType do default to 0.
    const EffInfoTable table = build(R"({"kind": "EffInfo", "effects": [{"id": 9, "fps": 4}]})");
    ASSERT_EQ(table.size(), 1u);
    const EffInfo& info = table.at(9);
    EXPECT_EQ(info.spotX, 240);
    EXPECT_EQ(info.spotY, 325);
    EXPECT_EQ(info.fps, 4);
    EXPECT_EQ(info.scale, 0);
    EXPECT_EQ(info.dirType, 0);
}

TEST_F(EffInfoKind, MistakesAreNamed)
{
    struct Case {
        const char* json;
        const char* message;
    };
    // The cases are a repeated id, a misspelt field name and a fraction where a whole number
    // belongs. The message has to contain the text that leads to the mistake.
    const Case cases[] = {
        {R"({"kind": "EffInfo", "effects": [{"id": 1}, {"id": 1}]})", "effect 1 is listed twice"},
        {R"({"kind": "EffInfo", "effects": [{"id": 1, "fsp": 3}]})", "fsp"},
        {R"({"kind": "EffInfo", "effects": [{"id": 1, "scale": 1.5}]})", "scale"},
    };
    for (const Case& c : cases) {
        testsupport::ProgramResult result;
        build(c.json, &result);
        EXPECT_EQ(result.exitCode, 1) << c.json;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    }
}

TEST_F(EffInfoKind, AnOlderFileConvertsWithTheFieldsItLacksZero)
{
    // Version 1 with one record, which is four integers: the id 4, then 10, 20 and 30, the last
    // being fps. It has no dirType, so the JSON must show 0 for it.
    TaggedFileWriter file("EffInfo", 1, 1);
    for (int32_t value : {4, 10, 20, 30})
        file.buff().WriteValue(value);
    ASSERT_TRUE(file.save(path("old.bin")));
    const testsupport::ProgramResult r = run({"to-json", path("old.bin"), path("old.json")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string json = read("old.json");
    EXPECT_NE(json.find("\"fps\": 30"), std::string::npos) << json;
    EXPECT_NE(json.find("\"dirType\": 0"), std::string::npos) << json;
}

} // namespace
