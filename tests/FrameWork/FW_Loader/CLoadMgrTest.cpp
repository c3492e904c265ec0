/*
 * Exercises CLoadMgr, the loader that turns packed frame lists into sprite frames, animations and
 * textures and resolves resource names. GetAnimation() loads a list, builds and caches its
 * animation, and takes a reference in CSmartResMgr under the name it writes into the caller's
 * buffer; that buffer is how a later call finds and releases the reference. Textures are found by
 * naming rules or by the list's metadata, and names in a missing sub-pack are redirected to a
 * substitute. The fixture installs one small pack set that covers these paths, and some tests
 * replace it with their own.
 */
#include "LoadingFixture.h"

#include "FrameWork/FW_Loader/CLoadMgr.h"
#include "FrameWork/FW_Loader/CSmartResMgr.h"
#include "engine/base/Log.h"
#include "engine/resources/Animation.h"
#include "engine/resources/AnimationCache.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"

#include <algorithm>

namespace {

// A sub-pack (2, not on the device) whose big effects stand in for small ones while it is missing.
assets::SubPackTable effectSubPack()
{
    // The prefix is what gets exchanged: effect/big_fire.plist becomes effect/small_fire.plist. A
    // substitute is used just where such a file exists.
    assets::SubPackTable table;
    table["effect/big_"] = ASSETS_TAG_INFO{2, "effect/big_", "effect/small_"};
    return table;
}

class CLoadMgrTest : public LoadingFixture {
protected:
    void SetUp() override
    {
        LoadingFixture::SetUp();
        std::vector<packfixture::StoredFile> files;
        // Three frames give an ordinary animation, two are enough to tell the substitute from the
        // original, and none gives a list that loads but has nothing to show.
        for (auto sheet : {packedSheet("effect", "fire", 3), packedSheet("effect", "small_fire", 2),
                           packedSheet("chara", "empty", 0)})
            files.insert(files.end(), sheet.begin(), sheet.end());
        // The texture's name differs from the list's, so it can be found through the metadata
        // alone.
        files.push_back({"#image/named.plist", sheetPlist("named", 1, "shared.png")});
        files.push_back({"#image/shared.png", pngBytes(4, 4)});
        files.push_back({"#effect/glow.plist", sheetPlist("glow", 1)});
        // The name is one the lookup finds, but the bytes are no picture. Finding a texture and
        // loading it can thus be tested apart.
        files.push_back({"#effect/glow.pvr.ccz", "stands for a compressed texture"});
        files.push_back({"#image/lost.plist", sheetPlist("lost", 1, "gone.png")});
        files.push_back({"#image/broken.plist", "not a property list"});
        installPacks(files, effectSubPack());
    }

    static CLoadMgr& loader() { return *CLoadMgr::getInstance(); }
    static int countOf(const std::string& name)
    {
        // -1 means that no record exists, 0 that a record is kept though nobody holds the list any
        // more.
        const PlistRef* ref = CSmartResMgr::getInstance()->findRef(name);
        return ref ? ref->count : -1;
    }
};

} // namespace

TEST_F(CLoadMgrTest, GetAnimationBuildsTheListsFramesOnceAndReferencesItPerCaller)
{
    // The buffers must start empty, because GetAnimation() reads them too and releases whatever
    // list they name.
    CLoadMgr::PlistName first{}, second{};
    engine::Animation* animation = loader().GetAnimation("fire", "effect", first, false);
    ASSERT_NE(animation, nullptr);
    EXPECT_STREQ(first, "effect/fire.plist");
    ASSERT_EQ(animation->getFrameCount(), 3u);
    auto& frames = engine::SpriteFrameCache::getInstance();
    for (size_t i = 0; i < 3; ++i) {
        const std::string name = "fire_00" + std::to_string(i) + ".png";
        // The animation shares the cached frames and does not hold copies, so the pointers must be
        // equal.
        EXPECT_EQ(animation->getFrames()[i]->getSpriteFrame(), frames.getSpriteFrameByName(name)) << name;
    }
    EXPECT_EQ(animation->getDelayPerUnit(), 0.0f);
    EXPECT_EQ(animation->getLoops(), 1u);
    EXPECT_EQ(engine::AnimationCache::getInstance().getAnimation("fire"), animation);
    EXPECT_EQ(countOf("effect/fire.plist"), 1);

    // The second caller gets the cached animation, but its own reference: the count goes from 1 to
    // 2.
    EXPECT_EQ(loader().GetAnimation("fire", "effect", second, false), animation);
    EXPECT_STREQ(second, "effect/fire.plist");
    EXPECT_EQ(countOf("effect/fire.plist"), 2);

    // Asking again with a buffer that holds the list releases the old reference first.
    EXPECT_EQ(loader().GetAnimation("fire", "effect", second, false), animation);
    // Released and taken again, 2 - 1 + 1 = 2. Without the release a caller that asks repeatedly
    // would drive the count up.
    EXPECT_EQ(countOf("effect/fire.plist"), 2);
}

TEST_F(CLoadMgrTest, GetAnimationFallsBackToTheSubstituteList)
{
    CLoadMgr::PlistName name{};
    // Without permission to fall back, a missing list gives null and leaves no name to release.
    EXPECT_EQ(loader().GetAnimation("big_fire", "effect", name, false), nullptr);
    EXPECT_STREQ(name, "");

    engine::Animation* animation = loader().GetAnimation("big_fire", "effect", name, true);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->getFrameCount(), 2u);
    EXPECT_EQ(animation->getFrames()[0]->getSpriteFrame(),
              engine::SpriteFrameCache::getInstance().getSpriteFrameByName("small_fire_000.png"));
    // The animation is cached under the list it was really built from. Looking for "big_fire"
    // finds nothing, so code that checks the cache must use the substitute's name.
    EXPECT_EQ(engine::AnimationCache::getInstance().getAnimation("small_fire"), animation);
    EXPECT_EQ(engine::AnimationCache::getInstance().getAnimation("big_fire"), nullptr);
    // A substitute's name is stored with the leading '#', while a direct hit keeps the plain path.
    // The references are counted under exactly that spelling.
    EXPECT_STREQ(name, "#effect/small_fire.plist");
    EXPECT_EQ(countOf("#effect/small_fire.plist"), 1);

    // The buffer's reference goes back when the caller asks for something that does not exist.
    EXPECT_EQ(loader().GetAnimation("nothing", "effect", name, true), nullptr);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(countOf("#effect/small_fire.plist"), 0);
}

TEST_F(CLoadMgrTest, GetAnimationOfAListWithoutFramesIsNullButKeepsTheReference)
{
    CLoadMgr::PlistName name{};
    EXPECT_EQ(loader().GetAnimation("empty", "chara", name, false), nullptr);
    // A null animation does not mean that nothing is held. The buffer tells whether there is a
    // reference to give back.
    EXPECT_STREQ(name, "chara/empty.plist");
    EXPECT_EQ(countOf("chara/empty.plist"), 1);
}

TEST_F(CLoadMgrTest, ListNameTooLongForTheBufferIsNotReferenced)
{
    // The list's name is 70 + 11 = 81 characters long, more than the buffer takes. The animation
    // is still returned, but the buffer stays empty and no reference is counted, so there is
    // nothing for the caller to release.
    const std::string folder(70, 'f');
    installPacks(packedSheet(folder, "fire", 1));
    CLoadMgr::PlistName name{};
    engine::LogCapture log;
    ASSERT_NE(loader().GetAnimation("fire", folder, name, false), nullptr);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(countOf(folder + "/fire.plist"), 0);
    EXPECT_TRUE(log.contains("list name too long"));
    // The cached animation is handed out the same way.
    ASSERT_NE(loader().GetAnimation("fire", folder, name, false), nullptr);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(countOf(folder + "/fire.plist"), 0);
}

TEST_F(CLoadMgrTest, LoadPlistNeedsAPackedListWhoseFramesLoad)
{
    // References are recorded without the leading "assets/", hence the separate refName. A list
    // that fails to load must leave no record at all, which countOf() shows as -1 and not 0.
    struct Case {
        const char* plist;
        bool loaded;
        const char* refName;
    } cases[] = {
        {"assets/image/named.plist", true, "image/named.plist"},
        {"assets/effect/glow.plist", false, "effect/glow.plist"}, // its texture is no picture
        {"effect/glow.plist", false, "effect/glow.plist"},        // no texture by the naming rules
        {"image/broken.plist", false, "image/broken.plist"},
        {"image/missing.plist", false, "image/missing.plist"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loader().LoadPlist(c.plist, false), c.loaded) << c.plist;
        EXPECT_EQ(countOf(c.refName), c.loaded ? 1 : -1) << c.plist;
    }
    EXPECT_TRUE(loader().HasFrameInCache("named_000.png"));
    EXPECT_TRUE(loader().HasPlistInFrameCache("image/named.plist"));
    EXPECT_TRUE(loader().HasPlistInTextureCache("image/named.plist"));
}

TEST_F(CLoadMgrTest, TextureOfAListFollowsTheNamingRules)
{
    // The result keeps the spelling of the request, with or without "assets/". The spelling also
    // matters for the lookup: the glow list has a texture when asked with the prefix and none
    // without it.
    struct Case {
        const char* plist;
        const char* texture;
    } cases[] = {
        {"effect/fire.plist", "effect/fire.png"},
        {"assets/effect/glow.plist", "assets/effect/glow.pvr.ccz"},
        {"effect/glow.plist", ""},                          // ".png" by name, and no metadata texture
        {"image/named.plist", "image/shared.png"},          // the metadata's texture beside the list
        {"image/lost.plist", ""},                           // the metadata names a missing file
        {"image/nothing.plist", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loader().GetPlistRelativeFilePath(c.plist), c.texture) << c.plist;
}

TEST_F(CLoadMgrTest, RemovePlistFrameTakesFramesAnimationAndTexture)
{
    auto& frames = engine::SpriteFrameCache::getInstance();
    auto& textures = engine::TextureCache::getInstance();
    // Both ways of finding the frames, by the names in the list or not, must clean up equally. The
    // second round loads everything anew, as the first has taken the texture out of its cache.
    for (bool byFrameNames : {true, false}) {
        CLoadMgr::PlistName name{};
        ASSERT_NE(loader().GetAnimation("fire", "effect", name, false), nullptr);
        ASSERT_NE(textures.getTextureForKey("effect/fire.png"), nullptr);
        loader().RemovePlistFrame("effect/fire.plist", true, byFrameNames);
        EXPECT_EQ(frames.getSpriteFrameByName("fire_000.png"), nullptr) << byFrameNames;
        EXPECT_EQ(frames.getSpriteFrameByName("fire_002.png"), nullptr) << byFrameNames;
        EXPECT_FALSE(loader().HasPlistInFrameCache("effect/fire.plist")) << byFrameNames;
        EXPECT_FALSE(loader().HasAnimationInCache("fire")) << byFrameNames;
        EXPECT_EQ(textures.getTextureForKey("effect/fire.png"), nullptr) << byFrameNames;
        CSmartResMgr::getInstance()->Destroy();
    }

    // Keeping the texture.
    ASSERT_TRUE(loader().LoadPlist("effect/fire.plist"));
    // With false the frames go and the texture stays. RemovePlistTexture() can still work out the
    // texture from the list's name after the frames are gone.
    loader().RemovePlistFrame("effect/fire.plist", false);
    EXPECT_EQ(frames.getSpriteFrameByName("fire_001.png"), nullptr);
    EXPECT_NE(textures.getTextureForKey("effect/fire.png"), nullptr);
    loader().RemovePlistTexture("effect/fire.plist");
    EXPECT_EQ(textures.getTextureForKey("effect/fire.png"), nullptr);
}

TEST_F(CLoadMgrTest, RemoveTexturesByKeyTakesThePackedAndLooseTexturesOfAFolder)
{
    // Folder 13 is the control: its path differs from the removed one in a single character, and
    // it must survive.
    installPacks({{"#map/CUTMap/12/pic0_0.png", pngBytes(4, 4)},
                  {"#map/CUTMap/12/pic1_0.png", pngBytes(4, 4)},
                  {"#map/CUTMap/13/pic0_0.png", pngBytes(4, 4)}});
    auto& textures = engine::TextureCache::getInstance();
    for (const char* piece : {"assets/map/CUTMap/12/pic0_0.png", "assets/map/CUTMap/12/pic1_0.png",
                              "assets/map/CUTMap/13/pic0_0.png"})
        ASSERT_NE(textures.addImage(piece), nullptr) << piece;
    // A loose file is cached under its full path on disk, a packed one under its '#' name, so the
    // folder key has to match both forms.
    const std::string loose = dir.write("package/assets/map/CUTMap/12/pic2_0.png", pngBytes(4, 4));
    ASSERT_NE(textures.addImage(loose), nullptr);

    // The key arrives with backslashes and one doubled separator. It must be brought to the form
    // map/CUTMap/12/ before it can match the cached names.
    loader().RemoveTexturesByKey("assets\\map\\\\CUTMap\\12\\");
    EXPECT_EQ(textures.getTextureForKey("#map/CUTMap/12/pic0_0.png"), nullptr);
    EXPECT_EQ(textures.getTextureForKey("#map/CUTMap/12/pic1_0.png"), nullptr);
    EXPECT_EQ(textures.getTextureForKey(loose), nullptr);
    EXPECT_NE(textures.getTextureForKey("#map/CUTMap/13/pic0_0.png"), nullptr);

    loader().RemoveImageTexture("assets/map/CUTMap/13/pic0_0.png");
    // A count of zero proves that the folder 13 texture was the last one and that nothing was left
    // under another key.
    EXPECT_EQ(textures.getTextureCount(), 0u);
}

TEST_F(CLoadMgrTest, NamesAndExistence)
{
    dir.write("package/assets/sound/hit.ogg", "loose sound");
    ASSERT_TRUE(engine::FileUtils::getInstance().setPackagePath(dir.str() + "package"));
    loader().Init();
    // A repeated Init() must not add the search path a second time, which the count of 1 confirms.
    loader().Init();
    const auto paths = engine::FileUtils::getInstance().getSearchPaths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "assets/"), 1);

    EXPECT_TRUE(loader().IsFileExist("assets/effect/fire.png"));
    EXPECT_TRUE(loader().IsFileExist("sound/hit.ogg")) << "sounds are never packed";
    EXPECT_FALSE(loader().IsFileExist("sound/miss.ogg"));
    // This lookup covers the packs alone, whereas IsFileExist() also finds the loose sound.
    EXPECT_FALSE(loader().IsResFileExist("sound/hit.ogg"));
    EXPECT_FALSE(loader().IsFileExist(""));

    // Sub-pack 2 is missing, so big_fire resolves to small_fire. For big_smoke there is no
    // small_smoke to take its place, and the answer is an empty name, not the missing file's.
    EXPECT_EQ(loader().GetResFilePath("assets/effect/fire.png"), "#effect/fire.png");
    EXPECT_EQ(loader().GetResFilePath("assets/effect/big_fire.png"), "#effect/small_fire.png");
    EXPECT_EQ(loader().GetResFilePath("assets/effect/big_smoke.png"), "");
    EXPECT_EQ(loader().GetSecondResFileName("assets/effect/big_fire.plist"), "#effect/small_fire.plist");
    // The tag is the number of the pack that holds the file, and -1 stands for a name no pack
    // knows.
    EXPECT_EQ(loader().GetResTag("assets/effect/fire.png"), 1);
    EXPECT_EQ(loader().GetResTag("assets/effect/none.png"), -1);
    EXPECT_EQ(loader().GetFullPath("assets/effect/fire.png"), "#effect/fire.png");

    // The name is what follows the last slash, possibly nothing. One ending is taken off at most:
    // b.plist.plist becomes b.plist.
    struct Case {
        const char* path;
        const char* name;
        const char* plistName;
    } cases[] = {
        {"assets/effect/fire.plist", "fire.plist", "fire"},
        {"fire.plist", "fire.plist", "fire"},
        {"a/b.plist.plist", "b.plist.plist", "b.plist"},
        {"a/b", "b", "b"},
        {"a/", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loader().StripName(c.path), c.name) << c.path;
        EXPECT_EQ(loader().StripPlistName(c.path), c.plistName) << c.path;
    }
}

TEST_F(CLoadMgrTest, GetFrameWithFormat)
{
    ASSERT_TRUE(loader().LoadPlist("effect/fire.plist"));
    // %03d pads the 2 to 002. The sheet has frames 000 to 002, so asking for 3 gives null.
    EXPECT_EQ(loader().GetFrameWithFormat("%s_%03d.png", "fire", 2),
              engine::SpriteFrameCache::getInstance().getSpriteFrameByName("fire_002.png"));
    EXPECT_EQ(loader().GetFrameWithFormat("%s_%03d.png", "fire", 3), nullptr);
    // Longer names are cut at 255 characters.
    const std::string longName(300, 'x');
    // The 300 characters do not overrun the buffer, and the shortened name matches no frame.
    EXPECT_EQ(loader().GetFrameWithFormat("%s", longName.c_str()), nullptr);
}

TEST_F(CLoadMgrTest, MapsGoToTheMapsImageQueue)
{
    std::vector<std::string> calls;
    auto record = [&calls](int map, int col, int row, bool start) {
        calls.push_back(std::to_string(map) + ":" + std::to_string(col) + "," + std::to_string(row) +
                        (start ? " start" : ""));
    };
    engine::LogCapture log;
    // Without a queue the request is logged and dropped. It is not kept for later: once the queue
    // is set, map 3 appears once, from the second call.
    loader().AddAsynMap(3);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(log.contains("no map to queue map 3"));

    loader().setMapImageQueue(record);
    loader().AddAsynMap(3);
    loader().LoadMapByTilePos(4, 17, 9, true);
    // A whole map is queued with -1 for column and row. The true passed to LoadMapByTilePos() does
    // not arrive as the start flag, or the record would end in " start".
    EXPECT_EQ(calls, (std::vector<std::string>{"3:-1,-1", "4:17,9"}));
}
