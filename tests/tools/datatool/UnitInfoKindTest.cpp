/*
 * Checks datatool's UnitInfo kind, which holds the units and jump links of several maps, against
 * the game's readMapUnitFile. The layouts covered are untagged files and tagged ones of versions
 * 0, 1 and the newest. Each is built from JSON, read by the game, turned back into JSON and built
 * again to the same bytes. The remaining tests break a good text or a good file and look for the
 * message.
 */
#include "DatatoolFixture.h"

#include "FrameWork/FW_GameScene/MapUnitFile.h"

#include <string>

namespace {

using DatatoolUnitFile = DatatoolFixture;

// The second unit has no dir and the jump leaves out its last value, so the newest-layout test
// also covers defaults. FaultsNameTheirRecord replaces pieces of this text, so they must stay as
// they are spelt here.
const char* const kUnitsJson = R"({
  "kind": "UnitInfo",
  "maps": [
    {"mapId": 31, "resId": 5,
     "units": [{"id": 3101, "mapId": 31, "type": 0, "dir": 2, "x": 500, "y": 300},
               {"id": 601, "mapId": 31, "type": 6, "x": 900, "y": 700}],
     "jumps": [{"jumpId": 601, "targetMapId": 32, "extra1": 3}],
     "incoming": [{"jumpId": 602}]},
    {"mapId": 32, "resId": 6, "units": []}
  ]
})";

} // namespace

TEST_F(DatatoolUnitFile, TheNewestLayoutIsWhatTheGameReads)
{
    const std::string bytes = toBinary(kUnitsJson);
    MapUnitFile file;
    ASSERT_EQ(readMapUnitFile(bytes.data(), unsigned(bytes.size()), file), DataFileResult::Complete);
    EXPECT_TRUE(file.hasTag);
    EXPECT_EQ(file.version, MapUnitFile::kNewestVersion);
    ASSERT_EQ(file.maps.size(), 2u);
    // The values are id, mapId, type, dir, x and y. The 0 is the dir that the JSON leaves out.
    EXPECT_EQ(file.maps[0].units[1], (UnitInfo{601, 31, 6, 0, 900, 700}));
    EXPECT_EQ(file.maps[0].jumpLinks.at(601), (JumpLinkInfo{601, 32, 3, 0}));
    EXPECT_EQ(file.maps[0].incomingJumps, std::set<int32_t>{602});

    const testsupport::ProgramResult back = datatool({"to-json", dir.file("out.bin").string()});
    ASSERT_EQ(back.exitCode, 0) << back.output;
    EXPECT_EQ(toBinary(back.output), bytes) << "the JSON form round-trips";
}

TEST_F(DatatoolUnitFile, EveryOlderLayoutRoundTrips)
{
    // LAYOUT is a marker replaced for each case. The text has no jumps and no incoming list
    // because the older layouts cannot hold both.
    const std::string noLinks = R"({"kind": "UnitInfo", LAYOUT, "maps": [{"mapId": 31, "resId": 5,
        "units": [{"id": 3101, "mapId": 31, "type": 0, "dir": 2, "x": 500, "y": 300}]}]})";
    struct Case {
        const char* layout;
        bool tagged;
        int version;
    };
    // An untagged file also reads as version 0, so hasTag is what tells the first two cases apart.
    for (const Case c : {Case{"\"tagged\": false", false, 0}, Case{"\"version\": 0", true, 0},
                         Case{"\"version\": 1", true, 1}}) {
        SCOPED_TRACE(c.layout);
        std::string json = noLinks;
        json.replace(json.find("LAYOUT"), 6, c.layout);
        const std::string bytes = toBinary(json);
        MapUnitFile file;
        ASSERT_EQ(readMapUnitFile(bytes.data(), unsigned(bytes.size()), file), DataFileResult::Complete);
        EXPECT_EQ(file.hasTag, c.tagged);
        EXPECT_EQ(file.version, c.version);
        std::vector<std::string> args{"to-json", dir.file("out.bin").string()};
        // The option goes between the command and the path. Only the untagged file needs it, as
        // the others name their kind in the tag.
        if (!c.tagged)
            args.insert(args.begin() + 1, {"--kind", "UnitInfo"});
        const testsupport::ProgramResult back = datatool(args);
        ASSERT_EQ(back.exitCode, 0) << back.output;
        EXPECT_EQ(toBinary(back.output), bytes);
    }
}

TEST_F(DatatoolUnitFile, FaultsNameTheirRecord)
{
    struct Case {
        std::string from, to, message;
    };
    // The same text fails differently by version: 0 cannot hold the jumps, 1 can but has no
    // incoming list, and 3 is beyond the newest, 2.
    const Case cases[] = {
        {"\"kind\": \"UnitInfo\",", "\"kind\": \"UnitInfo\", \"version\": 0,", "only tagged files of version 1"},
        {"\"kind\": \"UnitInfo\",", "\"kind\": \"UnitInfo\", \"version\": 1,", "version 2 or later keep incoming"},
        {"\"kind\": \"UnitInfo\",", "\"kind\": \"UnitInfo\", \"version\": 3,", "version: expected 0 to 2"},
        {"\"mapId\": 32", "\"mapId\": 31", "map 31 is listed twice"},
        {"\"dir\": 2", "\"direction\": 2", "is not a field here"},
        {"[{\"jumpId\": 602}]", "[{\"jumpId\": 602}, {\"jumpId\": 602}]", "incoming jump 602 is listed twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string json = kUnitsJson;
        // Only the first match is replaced. Searching for "mapId": 32 with its opening quote
        // passes over targetMapId and hits the second map, which then repeats 31.
        json.replace(json.find(c.from), c.from.size(), c.to);
        const testsupport::ProgramResult r =
            datatool({"to-bin", dir.write("bad.json", json), dir.file("bad.bin").string()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

TEST_F(DatatoolUnitFile, AFileEndingInsideARecordIsRefused)
{
    // Three missing bytes at the very end are enough: the tool must refuse the file even though
    // nearly all of it can be read.
    const std::string bytes = toBinary(kUnitsJson);
    const testsupport::ProgramResult r =
        datatool({"to-json", dir.write("cut.bin", bytes.substr(0, bytes.size() - 3))});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("ends early"), std::string::npos) << r.output;
}
