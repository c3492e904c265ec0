/*
 * Runs the built datatool as a child process and checks how it turns JSON into the game's binary
 * data files and back. A test puts its input into the fixture's temporary folder, runs a command,
 * and then judges the exit code, the two captured output streams and the files produced. Two
 * outside references keep the tool honest: the game's own managers load what it writes, and
 * FileBytes lays out binary files field by field for it to read. The tests expect exit code 2 for
 * a wrong command line and 1 for data or files that cannot be converted.
 */
#include "FrameWork/FW_GameScene/CMapResLinkMgr.h"
#include "FrameWork/battle/CBevTreeDataMgr.h"
#include "FrameWork/battle/CDungeonDataMgr.h"
#include "FrameWork/battle/CSkillDataMgr.h"
#include "FrameWork/battle/CStoryDataMgr.h"
#include "FrameWork/battle/TestFileBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using testdata::FileBytes;

// The exit code stays -1 when no normal exit was seen, so such a run matches none of the codes
// expected here. The two streams are kept apart because converted JSON comes on one and error
// messages on the other.
struct RunResult {
    int exitCode = -1;
    std::string out, err;
};

// Runs the built datatool with the arguments (paths of the test's own folder, free of quotes).
RunResult runDatatool(const testsupport::TempDir& dir, const std::vector<std::string>& args)
{
    // Single quotes make the shell pass spaces and special characters through unchanged. An
    // apostrophe inside an argument would end the quoting early.
    std::string command = std::string("'") + GC_DATATOOL + "'";
    for (const auto& arg : args)
        command += " '" + arg + "'";
    // These two names are reused by each run in the folder. The texts are read into the result
    // before returning, so an earlier RunResult stays valid after the next run.
    const std::string out = dir.file("stdout.txt").string(), err = dir.file("stderr.txt").string();
    // With /dev/null as input, a command that tried to read standard input would meet the end at
    // once instead of hanging the test.
    command += " >'" + out + "' 2>'" + err + "' </dev/null";
    const int status = std::system(command.c_str());
    RunResult result;
    // std::system returns a wait status, not the exit code: on Linux an exit code of 2 arrives as
    // 512. A failed std::system call returns -1, which also does not count as a normal exit.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = testsupport::readWholeFile(out);
    result.err = testsupport::readWholeFile(err);
    return result;
}

// The demo's real sources serve as test data, so changing ids or values there can break the
// expectations in TheGameReadsWhatItWrites.
std::string demoData(const std::string& name) { return std::string(GC_SOURCE_DIR) + "/demo/data/" + name; }

class Datatool : public testing::Test {
protected:
    RunResult run(const std::vector<std::string>& args) { return runDatatool(dir, args); }
    std::string path(const std::string& name) const { return dir.file(name).string(); }
    std::string read(const std::string& name) const { return testsupport::readWholeFile(dir.file(name)); }
    std::string write(const std::string& name, const std::string& bytes) const { return dir.write(name, bytes); }

    // JSON -> binary, failing the test on any error.
    std::string toBinary(const std::string& json)
    {
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. A failed
        // run is recorded, and the caller still gets whatever can be read.
        const RunResult r = run({"to-bin", write("in.json", json), path("out.bin")});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return read("out.bin");
    }
    // Binary -> JSON on standard output, failing the test on any error.
    std::string toJson(const std::string& bytes)
    {
        // Without an output path, to-json prints the JSON on standard output.
        const RunResult r = run({"to-json", write("in.bin", bytes)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }

    testsupport::TempDir dir;
};

TEST_F(Datatool, HelpAndUsageErrors)
{
    const RunResult help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("to-json"), std::string::npos);
    EXPECT_NE(help.out.find("to-bin"), std::string::npos);

    const RunResult kinds = run({"kinds"});
    EXPECT_EQ(kinds.exitCode, 0);
    for (const char* kind : {"SkillInfo", "BevTreeInfo", "DungeonInfo", "StoryInfo", "ResLinkInfo", "FPSInfo"})
        EXPECT_NE(kinds.out.find(kind), std::string::npos) << kind;

    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The files named here are not created. Exit code 2 rather than 1 therefore shows that the
    // arguments are refused before any file is opened.
    const std::vector<Case> cases{
        {{}, "no command"},
        {{"convert", "a", "b"}, "unknown command convert"},
        {{"to-bin", "a.json"}, "takes an input and an output"},
        {{"to-json"}, "takes an input"},
        {{"to-json", "--kind"}, "--kind needs a kind"},
        {{"to-json", "--kind", "Nope", "a.bin"}, "unknown kind Nope"},
        {{"to-json", "--verbose", "a.bin"}, "unknown option --verbose"},
    };
    for (const auto& c : cases) {
        const RunResult r = run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// Goes source, first.bin, first.json, second.bin, second.json. The source is not compared with
// first.json, since its layout may differ from the tool's; from the first binary on, both forms
// must repeat exactly.
TEST_F(Datatool, DemoSourcesRoundTrip)
{
    for (const char* name : {"skills.json", "bev_tree.json", "dungeon.json", "story.json", "res_link.json", "fps_info.json"}) {
        SCOPED_TRACE(name);
        const RunResult built = run({"to-bin", demoData(name), path("first.bin")});
        // The steps use ASSERT because each one reads the file made by the step before it.
        ASSERT_EQ(built.exitCode, 0) << built.err;
        const std::string first = read("first.bin");
        ASSERT_EQ(run({"to-json", path("first.bin"), path("first.json")}).exitCode, 0);
        ASSERT_EQ(run({"to-bin", path("first.json"), path("second.bin")}).exitCode, 0);
        EXPECT_EQ(read("second.bin"), first);
        ASSERT_EQ(run({"to-json", path("second.bin"), path("second.json")}).exitCode, 0);
        EXPECT_EQ(read("second.json"), read("first.json"));
    }
}

TEST_F(Datatool, TheGameReadsWhatItWrites)
{
    // The same demo.bin is overwritten for each kind, so the bytes are returned as a string of
    // their own.
    const auto build = [&](const char* source) {
        const RunResult r = run({"to-bin", demoData(source), path("demo.bin")});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return read("demo.bin");
    };
    std::string bytes = build("skills.json");
    CSkillDataMgr skills;
    // Loading must be Complete before going on, because the lines below dereference what the
    // lookups return.
    ASSERT_EQ(skills.LoadFromBytes(bytes.data(), unsigned(bytes.size())), DataFileResult::Complete);
    EXPECT_EQ(skills.GetSkillData(1001)->name, "Slash");
    // 0.15 has no exact binary form. The equality holds because the JSON number ends up as the
    // same nearest 32-bit float as the literal 0.15f.
    EXPECT_EQ(skills.GetSkillData(1001)->steps[0].startTime, 0.15f);
    // Parameter 11 holds a colour packed into one integer, which SColorIntSplit takes apart into
    // its channels.
    EXPECT_EQ(SColorIntSplit(skills.GetSkillData(1001)->steps[0].binds[0].GetParam(11)).green, 0xE0);
    EXPECT_EQ(skills.GetSkillData(1003)->startBinds.binds[1].GetParam(2), 12);

    bytes = build("bev_tree.json");
    CBevTreeDataMgr trees;
    ASSERT_EQ(trees.LoadFromBytes(bytes.data(), unsigned(bytes.size())), DataFileResult::Complete);
    const CBevTreeNode* useSkill = trees.GetNodeFormTree(trees.GetBevTree(1), 121);
    ASSERT_NE(useSkill, nullptr);
    EXPECT_EQ(useSkill->name(), "bite");
    EXPECT_EQ(useSkill->getParaByOrder(0), 3001);
    const CBevTreeNode* summon = trees.GetNodeFormTree(trees.GetBevTree(3), 15);
    ASSERT_NE(summon, nullptr) << "the boss's fifth step when enraged";
    EXPECT_EQ(summon->name(), "callForHelp");
    EXPECT_EQ(summon->getParaByOrder(1), 2);

    bytes = build("dungeon.json");
    CDungeonDataMgr dungeons;
    ASSERT_EQ(dungeons.LoadFromBytes(bytes.data(), unsigned(bytes.size())), DataFileResult::Complete);
    EXPECT_EQ(dungeons.find(1)->GetMonNumByMonID(501), 5);
    EXPECT_EQ(dungeons.find(1)->GetMaxTargetID(), 1);

    bytes = build("story.json");
    CStoryDataMgr stories;
    ASSERT_EQ(stories.LoadFromBytes(bytes.data(), unsigned(bytes.size())), DataFileResult::Complete);
    EXPECT_EQ(stories.find(1)->changemapid(), 2);

    bytes = build("res_link.json");
    CMapResLinkMgr links;
    ASSERT_EQ(links.LoadFromBytes(bytes.data(), unsigned(bytes.size())), DataFileResult::Complete);
    // Both are filled in by getResLink. Starting from 0 makes sure that the 2 expected below came
    // from the lookup.
    int resId = 0, kind = 0;
    links.getResLink(2, resId, kind);
    EXPECT_EQ(kind, 2);
}

TEST_F(Datatool, NewestBinaryComesBackByteForByte)
{
    // Every kept field set, awkward floats, and names in GBK and in bytes that are not text.
    FileBytes f;
    // The header takes the tag, the version and the number of records that follow, here two.
    f.header("SkillInfo", 14, 2);
    // The four name bytes are 火球 in GBK, as the JSON check below shows. The negative id and the
    // byte 255 sit where a wrong sign or width would show.
    f.i32(-5).str("\xBB\xF0\xC7\xF2").i32(1).i32(2).u8(255).i32(-4).i32(5).u8(7);
    // The values run from -7 to 14993 and are all different, so a field dropped or repeated on the
    // way changes the bytes.
    for (int32_t i = 0; i < 16; ++i)
        f.i32(i * 1000 - 7);
    // One start bind: the count 1, the type 6, then the five parameters of that type. The number
    // of parameters depends on the type.
    f.i32(1).i32(6).ints({1, 2, 3, 4, 5});
    f.i32(2);
    // The first step pairs 0.1 with 1e-7, the second -0.0 with 3.4e38, close to the largest float.
    // Because -0.0 == 0.0, a lost sign would escape a comparison of numbers but not the comparison
    // of bytes at the end.
    for (float t : {0.1f, -0.0f}) {
        f.f32(t).f32(t == 0.1f ? 1e-7f : 3.4e38f);
        for (int32_t i = 0; i < 17; ++i)
            f.i32(-i);
        // Each step carries one bind of type 3 with 17 parameters. Number 11 is the colour, with
        // its top bit set, so it is negative as an int32_t and yet must appear in JSON as
        // 0xF1234567.
        f.i32(1).i32(3);
        for (int32_t i = 0; i < 17; ++i)
            f.i32(i == 11 ? int32_t(0xF1234567) : i);
    }
    f.i32(-9).i32(1).i32(11).ints({6, 5, 4, 3, 2, 1});
    // The length 3 is passed explicitly because the name has a zero byte in the middle, where a
    // plain literal would end. These bytes are not GBK text, so the JSON carries them as hex.
    f.i32(7).str(std::string("\xFF\x00\x80", 3)).ints({0, 0}).u8(0).ints({0, 0}).u8(0);
    for (int32_t i = 0; i < 16; ++i)
        f.i32(0);
    // No start binds, no steps, a zero where the first record has -9, and no binds at the end.
    f.ints({0, 0, 0, 0});

    const std::string json = toJson(f.text());
    EXPECT_NE(json.find("\"name\": \"火球\""), std::string::npos);
    EXPECT_NE(json.find("\"hex\": \"ff0080\""), std::string::npos);
    // The float nearest to 0.1 must be written in its short form, not as 0.10000000149, and still
    // give the same four bytes when read again.
    EXPECT_NE(json.find("\"startTime\": 0.1,"), std::string::npos);
    EXPECT_NE(json.find("\"color\": \"0xF1234567\""), std::string::npos);
    EXPECT_EQ(toBinary(json), f.text());
}

TEST_F(Datatool, OlderFilesConvertToWhatTheGameWouldSave)
{
    FileBytes f;
    f.header("SkillInfo", 10, 1);
    f.i32(3).str("old").ints({0, 0}).u8(0).ints({0, 300}).u8(0);
    for (int32_t i = 0; i < 16; ++i)
        f.i32(0);
    // In version 10 a bind of type 3 has 15 parameters, against 17 in the version 14 file above.
    // The step below likewise has 16 integers instead of 17.
    f.i32(1).i32(3);
    for (int32_t i = 1; i <= 15; ++i)
        f.i32(i);
    f.i32(1).f32(0.5f).f32(0.5f);
    for (int32_t i = 0; i < 16; ++i)
        f.i32(i);
    f.i32(0);
    f.ints({0, 0});

    CSkillDataMgr game;
    // A Complete load proves that the bytes built by hand are a proper version 10 file before the
    // tool is judged by them.
    ASSERT_EQ(game.LoadFromBytes(f.data(), f.size()), DataFileResult::Complete);
    const std::string json = toJson(f.text());
    EXPECT_NE(json.find("\"followStep\": 0"), std::string::npos);
    EXPECT_NE(json.find("\"firstFrame\": 0"), std::string::npos);
    // The game's save of the loaded file is the reference: going through JSON has to end in the
    // same bytes, with fields unknown to version 10 written as 0.
    const CDataWriteBuff saved = game.SaveToBytes();
    EXPECT_EQ(toBinary(json), std::string(reinterpret_cast<const char*>(saved.GetData()), saved.GetLength()));
}

TEST_F(Datatool, TextIsGbkInTheFileAndUtf8InJson)
{
    const std::string bytes = toBinary(R"({"kind": "DungeonInfo", "dungeons": [{"id": 1, "name": "史莱姆洞"}]})");
    // Four characters take two bytes each in GBK, eight in all, while the same name takes twelve
    // in the UTF-8 of the JSON.
    EXPECT_NE(bytes.find("\xCA\xB7\xC0\xB3\xC4\xB7\xB6\xB4"), std::string::npos);
    EXPECT_NE(toJson(bytes).find("\"name\": \"史莱姆洞\""), std::string::npos);
    const std::string hex = toBinary(R"({"kind": "StoryInfo", "stories": [{"storyid": 2, "name": {"hex": "ff00"}}]})");
    // The bytes looked for are a 32-bit 2, lowest byte first, followed directly by FF 00. The
    // count 6 is needed because the literal contains zero bytes.
    EXPECT_NE(hex.find(std::string("\x02\0\0\0\xFF\0", 6)), std::string::npos);
}

TEST_F(Datatool, JsonErrorsNameTheRecordAndField)
{
    struct Case {
        const char* json;
        const char* message;
    };
    const std::vector<Case> cases{
        {R"({"kind": "SkillInfo", "skills": [{"id": 5, "steps": [{"radiuss": 3}]}]})",
         "skills[0] (id 5).steps[0].radiuss: is not a field here"},
        {R"({"kind": "SkillInfo", "skills": [{"id": 5}, {"id": 6, "moveDist": "far"}]})",
         "skills[1] (id 6).moveDist: expected a whole number"},
        {R"({"kind": "SkillInfo", "skills": [{"id": 5, "keptByte": 256}]})", "keptByte: expected a whole number from 0 to 255"},
        {R"({"kind": "SkillInfo", "skills": [{"id": 5, "moveDist": 2147483648}]})", "moveDist: expected a whole number"},
        {R"({"kind": "SkillInfo", "skills": [{"id": 5, "startBinds": [{"type": "fireworks"}]}]})",
         "startBinds[0].type: is the text \"fireworks\", not a bind type"},
        {R"({"kind": "SkillInfo", "skills": [{"id": 5, "startBinds": [{"type": 13}]}]})", "not a bind type"},
        {R"({"kind": "SkillInfo", "skills": [{"id": 5, "startBinds": [{"soundId": 1}]}]})", "startBinds[0].type: is missing"},
        {R"({"kind": "SkillInfo", "skills": [{"id": 5, "startBinds": [{"type": "sound", "volume": 1}]}]})",
         "startBinds[0].volume: is not a field here"},
        {R"({"kind": "SkillInfo", "skills": [{"id": 5, "keptInts": [1, 2, 3, 4, 5, 6]}]})", "keptInts: expected an array of at most 5"},
        {R"({"kind": "SkillInfo", "skills": [{"id": 5, "steps": [{"duration": 1e39}]}]})", "too large for a 32-bit float"},
        {R"({"kind": "SkillInfo", "skills": [{"id": 5, "name": "😀"}]})", "name: holds characters that GBK text cannot store"},
        {R"({"kind": "SkillInfo", "skills": [{"id": 5}, {"id": 5}]})", "skills[1] (id 5): id 5 appears twice"},
        {R"({"kind": "SkillInfo", "skills": [], "extra": 1})", "extra: is not a field here"},
        {R"({"kind": "SkillInfo", "skills": [3]})", "skills[0]: expected an object"},
        {R"({"kind": "DungeonInfo", "dungeons": [{"id": 1, "monsters": [{"id": 2, "count": 1}, {"id": 2}]}]})",
         "monsters[1]: id 2 appears twice"},
        {R"({"kind": "ResLinkInfo", "links": [{"mapId": 1}, {"mapId": 1}]})", "map 1 is linked twice"},
        {R"({"kind": "StoryInfo", "stories": [{"storyid": 1, "name": {"hex": "f"}}]})", "expected pairs of hex digits"},
        {R"({"kind": "FPSInfo", "info": [{"fps": [{"resCode": 65536}]}]})", "info[0]: fps entry (resType 0, resCode 65536"},
        {R"({"kind": "FPSInfo", "info": [{"scales": [{"dir": 16}]}]})", "scale entry (resType 0, resCode 0) is outside"},
        {R"({"kind": "FPSInfo", "info": [{}, {}]})", "info[1]: the file holds one set of tables"},
        {"{\n  \"kind\": \"SkillInfo\",\n  \"skills\": [\n}", "is not valid JSON at line 4, column 1"},
        {R"({"skills": []})", "has no \"kind\""},
        {R"({"kind": "FrameInfo"})", "has no \"kind\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const RunResult r = run({"to-bin", write("bad.json", c.json), path("bad.bin")});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }

    // The text is left open after "children": [ so that the loop can add ten empty nodes. They
    // have the indexes 0 to 9, which makes children[9] the first one over the limit of nine. The
    // closing brackets are added when the file is written.
    std::string tree = R"({"kind": "BevTreeInfo", "trees": [{"id": 1, "root": {"children": [)";
    for (int i = 0; i < 10; ++i)
        tree += i ? ", {}" : "{}";
    const RunResult tooMany = run({"to-bin", write("tree.json", tree + "]}}]}"), path("tree.bin")});
    EXPECT_EQ(tooMany.exitCode, 1);
    EXPECT_NE(tooMany.err.find("trees[0] (id 1).root.children[9]: a node holds at most 9 children"), std::string::npos) << tooMany.err;

    // The demo's skills convert without error elsewhere in these tests, so the failure here comes
    // from the kind alone.
    const RunResult otherKind = run({"to-bin", "--kind", "StoryInfo", demoData("skills.json"), path("x.bin")});
    EXPECT_EQ(otherKind.exitCode, 1);
    EXPECT_NE(otherKind.err.find("kind: expected \"StoryInfo\""), std::string::npos) << otherKind.err;
}

TEST_F(Datatool, IncompleteBinaryFilesAreRefused)
{
    FileBytes damaged;
    // The record is sound up to its one start bind, whose type is 13. It has to be reported as
    // damaged at that type, although the file also stops right after it.
    damaged.header("SkillInfo", 14, 1);
    damaged.i32(12).str("bad").ints({0, 0}).u8(0).ints({0, 0}).u8(0);
    for (int32_t i = 0; i < 16; ++i)
        damaged.i32(0);
    damaged.i32(1).i32(13);
    FileBytes cut;
    // The header promises two stories but one follows, so the message must give both numbers.
    cut.header("StoryInfo", 3, 2).i32(4).i32(0).str("one").i32(0).ints({0, 0, 0});
    FileBytes foreign;
    foreign.header("NoSuchInfo", 3, 0);
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> messages;
    };
    // An empty file has no tag to read and is therefore answered like one with a foreign tag.
    const std::vector<Case> cases{
        {"damaged", damaged.text(), {"is damaged", "skill 12: bind type 13 is outside 1-12"}},
        {"cut", cut.text(), {"ends early", "the file ends after 1 of its 2 records"}},
        {"foreign", foreign.text(), {"its tag names no file kind"}},
        {"empty", "", {"its tag names no file kind"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = run({"to-json", write("bad.bin", c.bytes), path("bad.json")});
        EXPECT_EQ(r.exitCode, 1);
        for (const auto& message : c.messages)
            EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
    // This file is also cut short, but the wrong kind is what must be reported.
    const RunResult named = run({"to-json", "--kind", "SkillInfo", write("story.bin", cut.text())});
    EXPECT_EQ(named.exitCode, 1);
    EXPECT_NE(named.err.find("is not a SkillInfo file"), std::string::npos) << named.err;
    const RunResult missing = run({"to-json", path("missing.bin")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
    // The source is good and the folder no/such does not exist, so the failure can come only from
    // writing.
    const RunResult unwritable = run({"to-bin", demoData("story.json"), path("no/such/folder.bin")});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos);
}

} // namespace
