/*
 * Checks that file reads through the engine come from the asset packs first and from the loose
 * package files otherwise. The fixture builds both sources in one temporary folder, with different
 * bytes under the same names, so the text a read returns shows which source served it. A test
 * installs the hooks of CAssetsUtils and then reads through FileUtils or a Lua stack. Both are
 * singletons, as is CAssetsFileMgr, which the tests ask where a file is stored, so they carry
 * state until destroyInstance is called.
 */
#include "PackFixture.h"

#include "GameRes/AssetsFileMgr.h"
#include "GameRes/AssetsUtils.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/script/LuaStack.h"
#include "FrameWork/FW_Util/MyUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <filesystem>

using packfixture::pattern;

namespace {

const char* kSheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>name</key><string>packed sheet</string></dict></plist>)";

// A storage folder with packs and an application package folder with loose copies, as on a
// device after the first installation.
class AssetsUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string storage = dir.str() + "storage/";
        // Pack keys start with '#', and the same file is asked for as "assets/data/a.bin" or
        // "data/a.bin". The sound and the cc_ image are packed as well, so that a test can show
        // their loose copies winning.
        packfixture::writePackSet(storage + "assets/", {{"#data/a.bin", pattern(300, 1)},
                                                        {"#data/packed_only.bin", "packed only"},
                                                        {"#sound/bgm.mp3", "packed sound"},
                                                        {"#ui/cc_button.png", "packed cc"},
                                                        {"#ui/sheet.plist", kSheet}});
        // Differs from the packed bytes in content and length (5 against 300), so neither can pass
        // for the other.
        dir.write("package/assets/data/a.bin", "LOOSE");
        dir.write("package/assets/data/loose_only.bin", "loose only");
        dir.write("package/assets/sound/bgm.mp3", "loose sound");
        dir.write("package/assets/ui/cc_button.png", "loose cc");
        dir.write("package/assets/script/launcher.lua", "print('launch')");
        ASSERT_TRUE(files().setPackagePath(dir.str() + "package"));
        // As the loader sets it up: package files are found below "assets/" too.
        files().addSearchPath("assets/");
        // The packs are looked for in "assets/" below this path, so it must be set before a test
        // installs the hooks.
        MyUtils_setSDCardPath(storage, true);
    }
    void TearDown() override
    {
        // The hooks go first, while the FileUtils they were installed in still exists. Dropping
        // both keeps search paths and open packs of this folder out of the next test.
        CAssetsUtils::destroyInstance();
        engine::FileUtils::destroyInstance();
    }
    static engine::FileUtils& files() { return engine::FileUtils::getInstance(); }

    // Destroyed after TearDown has run, so the folder outlives the singletons that use it.
    testsupport::TempDir dir;
};

TEST_F(AssetsUtilsTest, EngineReadsPackedFilesThroughTheHooks)
{
    ASSERT_TRUE(CAssetsUtils::installFileHooks());
    // The lookup ignores spelling: the backslash becomes a slash, the doubled slash collapses and
    // "assets/" gives way to '#'. A result that starts with '#' means the pack was chosen.
    EXPECT_EQ(files().fullPathForFilename("assets\\data//a.bin"), "#data/a.bin");
    EXPECT_EQ(files().getStringFromFile("assets/data/a.bin"), pattern(300, 1));
    EXPECT_EQ(files().getStringFromFile("data/packed_only.bin"), "packed only");
    EXPECT_TRUE(files().isFileExist("assets/data/packed_only.bin"));
    EXPECT_EQ(files().getValueMapFromFile("assets/ui/sheet.plist").at("name").asString(), "packed sheet");

    // Names the packs never serve come from the package.
    EXPECT_EQ(files().getStringFromFile("assets/script/launcher.lua"), "print('launch')");
    EXPECT_EQ(files().getStringFromFile("assets/sound/bgm.mp3"), "loose sound");
    EXPECT_EQ(files().getStringFromFile("assets/ui/cc_button.png"), "loose cc");
    EXPECT_EQ(files().getStringFromFile("assets/data/loose_only.bin"), "loose only");

    // Destroying the instance also takes the hooks out: the same path now yields the loose copy,
    // and a file that exists only in the pack reads as an empty string.
    CAssetsUtils::destroyInstance();
    EXPECT_EQ(files().getStringFromFile("assets/data/a.bin"), "LOOSE");
    EXPECT_EQ(files().getStringFromFile("assets/data/packed_only.bin"), "");
}

TEST_F(AssetsUtilsTest, DamagedStoredFileFallsBackToTheLooseCopy)
{
    ASSERT_TRUE(CAssetsUtils::installFileHooks());
    FILE_INFO info;
    CAssetsFileMgr::instance().getFileInfo("#data/a.bin", info);
    auto pack = CAssetsFileMgr::instance().getAssetsFile(1);
    ASSERT_NE(pack, nullptr);
    const uint32_t wrongHash = 0xDEADBEEF;
    // Only four bytes of what is stored for this file change, so the index still lists it and the
    // failure shows up when it is read.
    ASSERT_TRUE(pack->writeData(info.offset + 8, &wrongHash, sizeof wrongHash));
    EXPECT_EQ(files().getStringFromFile("assets/data/a.bin"), "LOOSE");
}

// A pack cut short (a full storage, a broken copy): the files it indexes but cannot give back are
// errors with their names, never empty files, and a script among them never runs as an empty one.
TEST_F(AssetsUtilsTest, IndexedFilesThatCannotBeReadAreErrorsWithTheirNames)
{
    const std::string assets = dir.str() + "storage/assets/";
    packfixture::writePackSet(assets, {{"#data/a.bin", pattern(300, 1)},
                                       {"#data/packed_only.bin", pattern(400, 2)},
                                       {"#script/game/rules.lua", "return 'rules'"}});
    ASSERT_TRUE(CAssetsUtils::installFileHooks());
    // Both positions are fetched while the pack is whole, because the cut is made 40 bytes past
    // the lower one. With offsets of 500 and 900, for example, the pack would end at byte 540.
    FILE_INFO data, script;
    CAssetsFileMgr::instance().getFileInfo("#data/packed_only.bin", data);
    CAssetsFileMgr::instance().getFileInfo("#script/game/rules.lua", script);
    // Lets go of the opened packs, so that the installation below opens the shortened one afresh.
    CAssetsUtils::destroyInstance();
    // Every header stays whole; the data of both files is cut.
    std::filesystem::resize_file(assets + "pack_assets_001.bin", std::min(data.offset, script.offset) + 40);
    ASSERT_TRUE(CAssetsUtils::installFileHooks());

    engine::LogCapture log;
    // readFile can tell a failed read (nullopt) from an empty file, which getStringFromFile
    // cannot, as it returns an empty string for both.
    EXPECT_EQ(files().readFile("assets/data/packed_only.bin"), std::nullopt);
    EXPECT_TRUE(log.contains("<CAssetsFile>read failed:#data/packed_only.bin"));
    EXPECT_EQ(log.levelOf("#data/packed_only.bin"), engine::LogLevel::Error);
    // A damaged file with a loose copy in the package still comes from the loose copy.
    EXPECT_EQ(files().getStringFromFile("assets/data/a.bin").size(), 300u);

    engine::LuaStack stack;
    stack.addSearchPath("assets/script");
    log.clear();
    // pcall turns the error raised by require into two return values, kept as globals so that the
    // test can fetch them from the Lua state.
    stack.executeString("ok, message = pcall(require, 'game.rules')");
    lua_getglobal(stack.getLuaState(), "ok");
    EXPECT_FALSE(lua_toboolean(stack.getLuaState(), -1));
    lua_getglobal(stack.getLuaState(), "message");
    // lua_tostring gives null for a value that is neither string nor number, and a std::string
    // must not be built from null.
    const std::string message = lua_tostring(stack.getLuaState(), -1) ? lua_tostring(stack.getLuaState(), -1) : "";
    EXPECT_EQ(message, "error loading module 'game.rules' from file 'assets/script/game/rules.lua':\n\t"
                       "the file cannot be read");
    EXPECT_TRUE(log.contains("<CAssetsFile>read failed:#script/game/rules.lua"));

    // The same script run directly, without require or pcall: here the failure is reported through
    // lastCallFailed and the log.
    stack.executeScriptFile("assets/script/game/rules.lua");
    EXPECT_TRUE(stack.lastCallFailed());
    EXPECT_TRUE(log.contains("[LUA ERROR] cannot read script file 'assets/script/game/rules.lua'"));
}

TEST_F(AssetsUtilsTest, WithoutPacksEverythingIsServedLoose)
{
    // Without the tag list the installation is refused although the pack itself is still there,
    // and a file without a loose copy then resolves to an empty path.
    std::filesystem::remove(dir.str() + "storage/assets/pack_taglist.bin");
    EXPECT_FALSE(CAssetsUtils::installFileHooks());
    EXPECT_EQ(files().getStringFromFile("assets/data/a.bin"), "LOOSE");
    EXPECT_EQ(files().fullPathForFilename("assets/data/packed_only.bin"), "");
}

} // namespace
