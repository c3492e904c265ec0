/*
 * Tests how sprite sheet lists are turned into named frames and how those frames are later
 * replaced or removed. The lists are built as XML text by plist(), written to a temporary folder
 * that is the search path, and loaded through SpriteFrameCache, which gets their pictures from
 * TextureCache. Results are checked through the frames' geometry, texture keys, cache counts and
 * captured log lines. Both caches and FileUtils are singletons, so the fixture destroys them after
 * each test to keep frames and search paths from leaking into the next one.
 */
#include "ResourceFixtures.h"

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/platform/GLView.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using engine::Rect;
using engine::Size;
using engine::SpriteFrameCache;
using engine::TextureCache;
using engine::Vec2;

namespace {

// Wraps the two fragments in the outer dictionaries that the sheets share. The fragments go in
// unescaped, so they must already be valid XML.
std::string plist(const std::string& frames, const std::string& metadata)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict>" + frames +
           "</dict><key>metadata</key><dict>" + metadata + "</dict></dict></plist>";
}

// Geometry is in separate number keys. originalHeight is -16 but is expected back as 16, so the
// sign has to be dropped. With no texture named in the metadata, the picture is expected beside
// the list under its own base name, sheets/format0.png.
const std::string kFormat0 = plist(
    "<key>f0.png</key><dict><key>x</key><integer>1</integer><key>y</key><integer>2</integer>"
    "<key>width</key><integer>10</integer><key>height</key><integer>12</integer>"
    "<key>offsetX</key><real>1.5</real><key>offsetY</key><real>-2</real>"
    "<key>originalWidth</key><integer>14</integer><key>originalHeight</key><integer>-16</integer></dict>",
    "<key>format</key><integer>0</integer>");

// Geometry is in brace strings from here on. shared.png is given without a folder and has to be
// found beside the list, in sheets/.
const std::string kFormat1 = plist(
    "<key>f1.png</key><dict><key>frame</key><string>{{0,0},{8,8}}</string>"
    "<key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{8,8}</string></dict>",
    "<key>format</key><integer>1</integer><key>textureFileName</key><string>shared.png</string>");

// Covers a rotated, trimmed frame and a plain one. whole.png has spaces inside its rectangle and
// leaves out sourceColorRect, so the parser has to accept both.
const std::string kFormat2 = plist(
    "<key>trimmed.png</key><dict><key>frame</key><string>{{10,20},{30,40}}</string>"
    "<key>offset</key><string>{2,-3}</string><key>rotated</key><true/>"
    "<key>sourceColorRect</key><string>{{5,1},{30,40}}</string><key>sourceSize</key><string>{36,48}</string></dict>"
    "<key>whole.png</key><dict><key>frame</key><string>{{0, 0}, {4, 4}}</string>"
    "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
    "<key>sourceSize</key><string>{4,4}</string></dict>",
    "<key>format</key><integer>2</integer><key>textureFileName</key><string>shared.png</string>");

// textureRect gives 40x30, the area the turned picture takes up in the sheet, while the frame is
// expected to report the upright 30x40 of spriteSize. The texture is named by realTextureFileName
// here, and the alias must lead to the same frame.
const std::string kFormat3 = plist(
    "<key>f3.png</key><dict><key>aliases</key><array><string>alias.png</string></array>"
    "<key>spriteOffset</key><string>{1,-1}</string><key>spriteSize</key><string>{30,40}</string>"
    "<key>spriteSourceSize</key><string>{32,44}</string><key>textureRect</key><string>{{5,6},{40,30}}</string>"
    "<key>textureRotated</key><true/></dict>",
    "<key>format</key><integer>3</integer><key>realTextureFileName</key><string>shared.png</string>");

// The values a loaded frame should report, after sign, rotation and alias handling rather than as
// written in the list.
struct ExpectedFrame {
    const char* name;
    Rect rect;
    bool rotated;
    Vec2 offset;
    Size originalSize;
};

class SpriteFrameCacheTest : public ::testing::Test {
protected:
    // The view is made before anything loads a texture, because textures need a GL context.
    void SetUp() override
    {
        engine::markMainThread();
        view = resfixtures::createTestView();
        ASSERT_NE(view, nullptr);
        const std::string texture = resfixtures::rgbaPNG2x2();
        dir.write("sheets/shared.png", texture);
        dir.write("sheets/format0.png", texture);
        dir.write("sheets/format0.plist", kFormat0);
        dir.write("sheets/format1.plist", kFormat1);
        dir.write("sheets/format2.plist", kFormat2);
        dir.write("sheets/format3.plist", kFormat3);
        // The temporary folder is the one search path, so tests name files as "sheets/..." while
        // texture keys come back with dir.str() in front.
        engine::FileUtils::getInstance().setSearchPaths({dir.str()});
    }

    // Frames refer to textures, so the frame cache goes first, then objects still waiting in the
    // autorelease pool, then the texture cache. The view is released last, after the textures that
    // belong to its context. googletest runs this even when SetUp stopped at its assertion, hence
    // the null check.
    void TearDown() override
    {
        SpriteFrameCache::destroyInstance();
        engine::AutoreleasePool::getInstance().clear();
        TextureCache::destroyInstance();
        resfixtures::resetResourceSingletons();
        if (view)
            view->release();
    }

    // googletest builds a new fixture object for each test, so this reference is taken afresh
    // after the previous TearDown destroyed the instance.
    SpriteFrameCache& frames = SpriteFrameCache::getInstance();
    engine::GLView* view = nullptr;
    testsupport::TempDir dir;
};

} // namespace

// Loads the four sheets into one cache without clearing it in between, so the totals at the end
// cover them together.
TEST_F(SpriteFrameCacheTest, ReadsTheFramesOfEverySheetFormat)
{
    const struct {
        const char* plist;
        const char* texture;
        std::vector<ExpectedFrame> frames;
    } sheets[] = {
        {"sheets/format0.plist", "sheets/format0.png", {{"f0.png", {1, 2, 10, 12}, false, {1.5f, -2}, {14, 16}}}},
        {"sheets/format1.plist", "sheets/shared.png", {{"f1.png", {0, 0, 8, 8}, false, {0, 0}, {8, 8}}}},
        {"sheets/format2.plist",
         "sheets/shared.png",
         {{"trimmed.png", {10, 20, 30, 40}, true, {2, -3}, {36, 48}}, {"whole.png", {0, 0, 4, 4}, false, {0, 0}, {4, 4}}}},
        {"sheets/format3.plist",
         "sheets/shared.png",
         {{"f3.png", {5, 6, 30, 40}, true, {1, -1}, {32, 44}}, {"alias.png", {5, 6, 30, 40}, true, {1, -1}, {32, 44}}}},
    };
    for (const auto& sheet : sheets) {
        SCOPED_TRACE(sheet.plist);
        // A new capture for each sheet ties a stray message to the list that caused it.
        engine::LogCapture capture;
        ASSERT_TRUE(frames.addSpriteFramesWithFile(sheet.plist));
        EXPECT_TRUE(frames.isSpriteFramesWithFileLoaded(sheet.plist));
        EXPECT_TRUE(capture.lines().empty());
        for (const auto& expected : sheet.frames) {
            SCOPED_TRACE(expected.name);
            engine::SpriteFrame* frame = frames.getSpriteFrameByName(expected.name);
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->getRect(), expected.rect);
            EXPECT_EQ(frame->isRotated(), expected.rotated);
            EXPECT_EQ(frame->getOffset(), expected.offset);
            EXPECT_EQ(frame->getOriginalSize(), expected.originalSize);
            ASSERT_NE(frame->getTexture(), nullptr);
            // The key is the full path, which shows which picture was chosen: the list's own base
            // name for format 0, the name in the metadata for the others.
            EXPECT_EQ(frame->getTexture()->getKey(), dir.str() + sheet.texture);
        }
    }
    // An alias is a second name for one frame object, yet it counts as an entry: 1 + 1 + 2 + 2 =
    // 6. Three of the sheets share shared.png, so there are just two textures.
    EXPECT_EQ(frames.getSpriteFrameByName("f3.png"), frames.getSpriteFrameByName("alias.png"));
    EXPECT_EQ(frames.getSpriteFrameCount(), 6u);
    EXPECT_EQ(TextureCache::getInstance().getTextureCount(), 2u);
}

TEST_F(SpriteFrameCacheTest, ExplicitTextureOrTextureFile)
{
    dir.write("sheets/other.png", resfixtures::rgbaPNG2x2());
    // The given name overrides shared.png from the metadata and is looked up beside the list:
    // other.png exists only in sheets/, not in the search path root.
    ASSERT_TRUE(frames.addSpriteFramesWithFile("sheets/format1.plist", "other.png"));
    EXPECT_EQ(frames.getSpriteFrameByName("f1.png")->getTexture()->getKey(), dir.str() + "sheets/other.png");

    engine::Texture2D* texture = TextureCache::getInstance().addImage("sheets/shared.png");
    // A texture passed by pointer is used as it is, so sheets/format0.png plays no part even
    // though it exists.
    ASSERT_TRUE(frames.addSpriteFramesWithFile("sheets/format0.plist", texture));
    EXPECT_EQ(frames.getSpriteFrameByName("f0.png")->getTexture(), texture);
}

TEST_F(SpriteFrameCacheTest, AListIsReadOnceUntilForgotten)
{
    ASSERT_TRUE(frames.addSpriteFramesWithFile("sheets/format1.plist"));
    std::string changed = kFormat1;
    // 13 is the length of the text being replaced. Its first occurrence is the frame rectangle, so
    // offset and source size stay as they were.
    changed.replace(changed.find("{{0,0},{8,8}}"), 13, "{{1,1},{6,6}}");
    dir.write("sheets/format1.plist", changed);

    // Loading a known list again succeeds without reading it, so the rectangle changed on disk
    // must not show up yet.
    ASSERT_TRUE(frames.addSpriteFramesWithFile("sheets/format1.plist"));
    EXPECT_EQ(frames.getSpriteFrameByName("f1.png")->getRect(), Rect(0, 0, 8, 8));

    // Forgetting clears just the loaded mark. The frames stay usable, and the next load reads the
    // file again and replaces the old f1.png with the new rectangle.
    frames.forgetSpriteFramesFile("sheets/format1.plist");
    EXPECT_FALSE(frames.isSpriteFramesWithFileLoaded("sheets/format1.plist"));
    EXPECT_NE(frames.getSpriteFrameByName("f1.png"), nullptr);
    ASSERT_TRUE(frames.addSpriteFramesWithFile("sheets/format1.plist"));
    EXPECT_EQ(frames.getSpriteFrameByName("f1.png")->getRect(), Rect(1, 1, 6, 6));
}

TEST_F(SpriteFrameCacheTest, RemovingAListRemovesOnlyItsOwnFrames)
{
    ASSERT_TRUE(frames.addSpriteFramesWithFile("sheets/format2.plist"));
    ASSERT_TRUE(frames.addSpriteFramesWithFile("sheets/format3.plist"));
    // whole.png now comes from code, not from the list.
    auto* replacement = engine::SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 1, 1));
    // Takes over a name that format2.plist had added, so the entry no longer belongs to that list.
    frames.addSpriteFrame(replacement, "whole.png");

    frames.removeSpriteFramesFromFile("sheets/format2.plist");
    EXPECT_FALSE(frames.isSpriteFramesWithFileLoaded("sheets/format2.plist"));
    EXPECT_EQ(frames.getSpriteFrameByName("trimmed.png"), nullptr);
    // Removal has to look at where the current entry came from, not just at the names in the list;
    // otherwise the replacement would go too.
    EXPECT_EQ(frames.getSpriteFrameByName("whole.png"), replacement);
    EXPECT_NE(frames.getSpriteFrameByName("f3.png"), nullptr);

    // Removing by name drops one entry and reports whether there was one. The alias keeps the
    // shared frame reachable.
    EXPECT_TRUE(frames.removeSpriteFrameByName("f3.png"));
    EXPECT_FALSE(frames.removeSpriteFrameByName("f3.png"));
    EXPECT_NE(frames.getSpriteFrameByName("alias.png"), nullptr);
}

TEST_F(SpriteFrameCacheTest, UnusedFramesGoAliasesIncluded)
{
    ASSERT_TRUE(frames.addSpriteFramesWithFile("sheets/format2.plist"));
    ASSERT_TRUE(frames.addSpriteFramesWithFile("sheets/format3.plist"));
    // Empties the pool first, so that references still waiting there don't make frames look used.
    engine::AutoreleasePool::getInstance().clear();
    engine::RefPtr<engine::SpriteFrame> held(frames.getSpriteFrameByName("whole.png"));
    // f3.png and alias.png name one frame, so being listed twice must not count as outside use. Of
    // the four entries only whole.png, kept by the RefPtr, stays.
    frames.removeUnusedSpriteFrames();
    EXPECT_EQ(frames.getSpriteFrameCount(), 1u);
    EXPECT_EQ(frames.getSpriteFrameByName("whole.png"), held.get());
}

TEST_F(SpriteFrameCacheTest, DamagedListsAddNothingAndLogOnce)
{
    // The cases run from text that can't be parsed, through wrong containers, to single bad
    // values. In "bad rectangle" a.png lacks a height while b.png is valid, so one bad frame has
    // to reject the whole list. "unknown format" has no frames at all, so the format number itself
    // must be checked.
    const struct {
        const char* what;
        std::string text;
    } damaged[] = {
        {"truncated", kFormat2.substr(0, kFormat2.size() / 2)},
        {"not xml", "frames = { }"},
        {"empty", ""},
        {"empty dictionary", "<plist><dict/></plist>"},
        {"array at the top", "<plist><array><string>a.png</string></array></plist>"},
        {"no frames", "<plist><dict><key>metadata</key><dict/></dict></plist>"},
        {"frames not a dictionary", "<plist><dict><key>frames</key><array/></dict></plist>"},
        {"bad rectangle", plist("<key>a.png</key><dict><key>frame</key><string>{{1,2},{3}}</string></dict>"
                                "<key>b.png</key><dict><key>frame</key><string>{{1,2},{3,4}}</string></dict>",
                                "<key>format</key><integer>2</integer>")},
        {"rectangle missing", plist("<key>a.png</key><dict><key>offset</key><string>{0,0}</string></dict>",
                                    "<key>format</key><integer>2</integer>")},
        {"bad offset", plist("<key>a.png</key><dict><key>textureRect</key><string>{{0,0},{2,2}}</string>"
                             "<key>spriteOffset</key><string>zero</string></dict>",
                             "<key>format</key><integer>3</integer>")},
        {"frame not a dictionary", plist("<key>a.png</key><string>x</string>", "")},
        {"unknown format", plist("", "<key>format</key><integer>9</integer>")},
    };
    for (const auto& list : damaged) {
        SCOPED_TRACE(list.what);
        // The same path is used for each case. A failed list must therefore not be marked as
        // loaded, or the next text would be skipped as already known.
        dir.write("sheets/damaged.plist", list.text);
        engine::LogCapture capture;
        EXPECT_FALSE(frames.addSpriteFramesWithFile("sheets/damaged.plist"));
        // One message for each rejected list, however many of its frames are bad. The cache is not
        // cleared between cases, so anything left behind by one would also fail the counts of
        // those after it.
        EXPECT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(frames.getSpriteFrameCount(), 0u);
        EXPECT_FALSE(frames.isSpriteFramesWithFileLoaded("sheets/damaged.plist"));
        EXPECT_EQ(TextureCache::getInstance().getTextureCount(), 0u);
    }
}

TEST_F(SpriteFrameCacheTest, MissingListOrTextureAddsNothing)
{
    EXPECT_FALSE(frames.addSpriteFramesWithFile("sheets/absent.plist"));
    // The list names no texture and sheets/lonely.png is never written, so the fallback to the
    // list's base name finds nothing.
    dir.write("sheets/lonely.plist", plist("<key>a.png</key><dict><key>x</key><integer>0</integer></dict>", ""));
    EXPECT_FALSE(frames.addSpriteFramesWithFile("sheets/lonely.plist"));
    EXPECT_EQ(frames.getSpriteFrameCount(), 0u);
    EXPECT_FALSE(frames.isSpriteFramesWithFileLoaded("sheets/lonely.plist"));
}

TEST_F(SpriteFrameCacheTest, PackedListsFindTheirTextureByPackKey)
{
    // Stands in for a pack: keys start with '#' and use forward slashes. The frame has just a
    // rectangle, so the remaining format 2 keys have to be optional.
    const std::map<std::string, std::string> pack = {
        {"#effect/se_00012_3.plist", plist("<key>se_00012_3_000.png</key><dict><key>frame</key>"
                                           "<string>{{0,0},{2,2}}</string></dict>",
                                           "<key>format</key><integer>2</integer>")},
        {"#effect/se_00012_3.png", resfixtures::rgbaPNG2x2()},
    };
    // The first hook turns a name into its pack key, or an empty string when the pack lacks it,
    // and accepts names that are keys already. The second returns the bytes for a key. Both use
    // pack by reference, so it must outlive the lookups.
    engine::FileUtils::getInstance().setPackHooks(
        {[&](const std::string& name) {
             const std::string key = name[0] == '#' ? name : "#" + name;
             return pack.count(key) ? key : std::string();
         },
         [&](const std::string& key, bool) -> std::optional<engine::Data> {
             const auto it = pack.find(key);
             if (it == pack.end())
                 return std::nullopt;
             return engine::Data(it->second.begin(), it->second.end());
         }});
    // Loaded with a backslash and queried with a slash: both spellings must come down to one key,
    // since the map lookup in the hook is exact.
    ASSERT_TRUE(frames.addSpriteFramesWithFile("effect\\se_00012_3.plist"));
    EXPECT_TRUE(frames.isSpriteFramesWithFileLoaded("effect/se_00012_3.plist"));
    auto* frame = frames.getSpriteFrameByName("se_00012_3_000.png");
    ASSERT_NE(frame, nullptr);
    // The fallback to the list's base name works on the pack key as well, so the texture keeps the
    // '#' prefix.
    EXPECT_EQ(frame->getTexture()->getKey(), "#effect/se_00012_3.png");
}
