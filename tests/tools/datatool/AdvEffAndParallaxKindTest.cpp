/*
 * Runs the data tool as a child process on advanced-effect and parallax JSON and checks its binary
 * output with the game's own readers. The tests cover three things: the demo sources survive a
 * round trip, left-out fields get their defaults, and mistakes end with exit code 1 and a telling
 * message. Files pass between the steps through a temporary folder owned by the fixture.
 */
#include "FrameWork/FW_Effect/AdvEffData.h"
#include "FrameWork/FW_Effect/ParallaxData.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class AdvEffAndParallaxKinds : public testing::Test {
protected:
    testsupport::ProgramResult run(const std::vector<std::string>& args) { return testsupport::runProgram(GC_DATATOOL, args); }
    std::string path(const std::string& name) const { return dir.file(name).string(); }
    std::string read(const std::string& name) const { return testsupport::readWholeFile(dir.file(name)); }

    // The JSON built and read back by the game's reader; result gets the tool's run.
    template <typename Table, typename Read>
    Table build(const std::string& json, Read readTable, testsupport::ProgramResult* result = nullptr)
    {
        // The file names are the same for each call, so a later build in one test overwrites the
        // earlier input. The tool's run is handed out only when the caller asks for it.
        const testsupport::ProgramResult r = run({"to-bin", dir.write("in.json", json), path("out.bin")});
        if (result)
            *result = r;
        Table table;
        const std::string bytes = read("out.bin");
        // The reader's status is dropped here; callers check the table's contents or the tool's
        // result instead.
        readTable(bytes.data(), unsigned(bytes.size()), table);
        return table;
    }

    // The demo's source to binary, to JSON and back to the same binary.
    std::string roundTrip(const char* source)
    {
        const std::string file = std::string(GC_SOURCE_DIR) + "/demo/data/" + source;
        EXPECT_EQ(run({"to-bin", file, path("first.bin")}).exitCode, 0);
        EXPECT_EQ(run({"to-json", path("first.bin"), path("first.json")}).exitCode, 0);
        EXPECT_EQ(run({"to-bin", path("first.json"), path("second.bin")}).exitCode, 0);
        // Binaries are compared and not JSON text, so the source's layout and spelled-out defaults
        // do not matter. The first binary is returned for the reader to check.
        EXPECT_EQ(read("second.bin"), read("first.bin"));
        return read("first.bin");
    }

    // Each test gets its own fixture object and therefore an empty folder.
    testsupport::TempDir dir;
};

// This wrapper and the next give the two readers the same call shape, so build can take either one
// as its readTable argument.
DataFileResult readAdvEff(const void* data, unsigned size, AdvEffTable& table)
{
    return adveffinfo::readTable(data, size, table);
}

DataFileResult readParallax(const void* data, unsigned size, ParallaxTable& table)
{
    return parallaxinfo::readTable(data, size, table);
}

TEST_F(AdvEffAndParallaxKinds, TheDemoSourcesRoundTripAndTheGameReadsThem)
{
    const std::string adv = roundTrip("adveff_info.json");
    AdvEffTable effects;
    // An ASSERT, because the lookups below make sense only with a completely read table.
    ASSERT_EQ(readAdvEff(adv.data(), unsigned(adv.size()), effects), DataFileResult::Complete);
    EXPECT_GE(effects.size(), 3u);
    ASSERT_EQ(effects.count(101), 1u);
    EXPECT_EQ(effects.at(101)->nodes.size(), 5u);

    const std::string sky = roundTrip("parallax_info.json");
    ParallaxTable backgrounds;
    ASSERT_EQ(readParallax(sky.data(), unsigned(sky.size()), backgrounds), DataFileResult::Complete);
    ASSERT_EQ(backgrounds.count(1), 1u);
    EXPECT_EQ(backgrounds.at(1)->sprites.at(0).texture, "sky.png");

    // The tool must also list both kinds by the names that the JSON uses in its "kind" field.
    const std::string kinds = run({"kinds"}).output;
    EXPECT_NE(kinds.find("AdvEffInfo"), std::string::npos);
    EXPECT_NE(kinds.find("ParallaxInfo"), std::string::npos);
}

// The JSON names only the few fields it needs; the other expected values come from defaults.
TEST_F(AdvEffAndParallaxKinds, LeftOutFieldsShowTheEffectPlainAndTheSpriteAtFullSize)
{
    const auto effects = build<AdvEffTable>(
        R"({"kind": "AdvEffInfo", "effects": [{"id": 4, "nodes": [{"effect": 2, "controls": [{"type": 3}]}]}]})",
        readAdvEff);
    const AdvEffNodeData& node = effects.at(4)->nodes.at(0);
    EXPECT_EQ(node.base.effect, 2);
    EXPECT_EQ(node.base.red, 255);
    EXPECT_EQ(node.base.alpha, 255);
    EXPECT_EQ(node.base.scaleX, 100);
    // The two scales have different defaults: scaleX is 100 while scaleY stays 0.
    EXPECT_EQ(node.base.scaleY, 0);
    EXPECT_EQ(node.ctrls.at(0).start, 0);
    // A control without a range covers 0 to 100.
    EXPECT_EQ(node.ctrls.at(0).end, 100);

    const auto backgrounds = build<ParallaxTable>(
        R"({"kind": "ParallaxInfo", "backgrounds": [{"id": 2, "sprites": [{"texture": "a.png"}]}]})", readParallax);
    EXPECT_EQ(backgrounds.at(2)->sprites.at(0).scale, 100);
}

TEST_F(AdvEffAndParallaxKinds, MistakesAreNamed)
{
    struct Case {
        const char* json;
        const char* message;
    };
    // The cases are ids listed twice, keys the tool does not accept, and a params list of nine
    // values. Each message fragment names the id or the key at fault.
    const Case cases[] = {
        {R"({"kind": "AdvEffInfo", "effects": [{"id": 1}, {"id": 1}]})", "advanced effect 1 is listed twice"},
        {R"({"kind": "AdvEffInfo", "effects": [{"id": 1, "nodes": [{"strat": 3}]}]})", "strat"},
        {R"({"kind": "AdvEffInfo", "effects": [{"id": 1, "nodes": [{"controls": [{"params": [1,2,3,4,5,6,7,8,9]}]}]}]})",
         "params"},
        {R"({"kind": "ParallaxInfo", "backgrounds": [{"id": 1}, {"id": 1}]})", "background 1 is listed twice"},
        {R"({"kind": "ParallaxInfo", "backgrounds": [{"id": 1, "sprites": [{"ratio": 3}]}]})", "ratio"},
    };
    for (const Case& c : cases) {
        testsupport::ProgramResult result;
        // The parallax cases go through the effect reader too. That does not matter, since the
        // table is thrown away and only the tool's exit code and output are checked.
        build<AdvEffTable>(c.json, readAdvEff, &result);
        EXPECT_EQ(result.exitCode, 1) << c.json;
        // Looks for a fragment, so the tool may put other words around it; a failure prints the
        // full output.
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    }
}

} // namespace
