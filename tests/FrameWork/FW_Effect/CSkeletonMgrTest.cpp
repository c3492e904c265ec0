/*
 * Drives the skeleton manager with small DragonBones files, partly through Lua snippets and partly
 * through direct C++ calls. Data goes in by file path, is registered in the shared
 * dragonbones::Factory, and comes out as armature nodes that the tests add to the running scene
 * and advance frame by frame. Results are read back from Lua globals, from the factory, or from
 * the node's animation states. The parameterised part at the end feeds in files that must be
 * refused and compares the factory before and after. Manager and factory are shared instances, so
 * each test loads what it needs itself.
 */
#include "FrameWork/FW_Effect/CSkeletonMgr.h"

#include "FrameWork/FW_FrameWork/ScriptFixture.h"
#include "dragonbones/Factory.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/resources/TextureCache.h"
#include "support/GLTest.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The name serves as both folder and file prefix: "progress_bar" with "_ske.json" gives
// dragonbones/progress_bar/progress_bar_ske.json below the fixtures folder.
std::string fixture(const std::string& name, const std::string& suffix)
{
    return (testsupport::fixturesDir() / "dragonbones" / name / (name + suffix)).string();
}

// Scripts with a drawing surface (atlases upload their textures) and a running scene.
class SkeletonMgrTest : public ScriptFixture {
protected:
    void SetUp() override
    {
        _view = std::make_unique<testsupport::GLTestView>(200, 150, 200, 150);
        ScriptFixture::SetUp();
        // These two globals are what the script snippets in the tests build on, so they are set
        // once the script fixture is up.
        run("m = CSkeletonMgr:getInstance() scene = engine.Director:getInstance():getRunningScene()");
    }
    void TearDown() override
    {
        ScriptFixture::TearDown();
        CSkeletonMgr::destroyInstance();
        // The view goes last, so that textures let go by the script fixture or the manager are
        // released while the drawing surface still exists.
        _view.reset();
    }

    // Passes no names, and the tests then find skeleton and atlas under the fixture's own name. A
    // failing ASSERT returns from this helper only: the calling test is marked as failed but runs
    // on.
    void loadFixture(const std::string& name)
    {
        ASSERT_TRUE(CSkeletonMgr::getInstance()->loadDragonBonesData(fixture(name, "_ske.json")));
        ASSERT_TRUE(CSkeletonMgr::getInstance()->loadTextureAtlas(fixture(name, "_tex.json")));
    }
    // Advances frames * dt seconds in separate frames, so step(40, 0.125f) is 5 s of animation in
    // 40 updates rather than one jump.
    void step(int frames, float dt)
    {
        for (int i = 0; i < frames; ++i)
            _view->stepFrame(dt);
    }
    // Hands out the shared pointer itself, so comparing two results tells whether the factory
    // still holds the same object, not just equal data.
    static std::shared_ptr<const dragonbones::SkeletonData> skeleton(const std::string& name)
    {
        return dragonbones::Factory::getInstance().getSkeleton(name);
    }

    std::unique_ptr<testsupport::GLTestView> _view;
};

TEST_F(SkeletonMgrTest, ScriptsLoadBuildAndAskWhatIsThere)
{
    // Handing the paths over as globals keeps them out of the script source, where a backslash or
    // quote would need escaping.
    stack->pushString(fixture("progress_bar", "_ske.json").c_str());
    lua_setglobal(L(), "ske");
    stack->pushString(fixture("progress_bar", "_tex.json").c_str());
    lua_setglobal(L(), "tex");
    // The atlas gets a name of its own while the skeleton is registered as 'progress_bar', so the
    // checks below can tell the two registrations apart.
    run("loaded = m:loadDragonBonesData(ske) and m:loadTextureAtlas(tex, 'bar_atlas')");
    EXPECT_TRUE(holds("loaded"));
    EXPECT_TRUE(holds("m:hasDragonBones('progress_bar')"));
    EXPECT_TRUE(holds("m:hasDragonBones('progress_bar', 'loading')"));
    EXPECT_TRUE(holds("m:hasDragonBones('progress_bar', 'progress_bar', 'thrmb')"));
    EXPECT_TRUE(holds("m:hasDragonBones('progress_bar', 'loading', 'hide')"));
    // 'thrmb' exists, but in the armature 'progress_bar': an animation is looked up within the
    // armature given, not across the whole skeleton.
    EXPECT_FALSE(holds("m:hasDragonBones('progress_bar', 'loading', 'thrmb')"));
    EXPECT_FALSE(holds("m:hasDragonBones('progress_bar', 'nothing')"));
    EXPECT_FALSE(holds("m:hasDragonBones('bar_atlas')"));
    EXPECT_TRUE(dragonbones::Factory::getInstance().getTextureAtlas("bar_atlas"));

    // Mind the argument order: buildArmatureNode takes the armature first and the skeleton second,
    // while hasDragonBones takes the skeleton first. An unknown armature yields nil instead of a
    // script error.
    run("node = m:buildArmatureNode('progress_bar', 'progress_bar') scene:addChild(m:getCCDisplay(node))"
        "missing = m:buildArmatureNode('nothing', 'progress_bar')");
    EXPECT_TRUE(holds("node ~= nil and missing == nil and tolua.type(node) == 'ArmatureNode'"));
    step(2, 0.1f);
    run("box = m:getBoundingBox(node) inner = m:getInnerBoundingBox(node)");
    // The track is 600 wide around the node's position; the bar's thumb hangs over its right end.
    EXPECT_TRUE(holds("inner.x <= -300 and inner.width >= 600 and box.x == inner.x and box.y == inner.y"));
    // Here inner still holds the box from before the move, when both boxes started at the same
    // point, so the difference is the move itself: 10 across and 20 up.
    run("node:setPosition(10, 20) box = m:getBoundingBox(node)");
    EXPECT_TRUE(holds("math.abs(box.x - inner.x - 10) < 1e-3 and math.abs(box.y - inner.y - 20) < 1e-3"));

    run("m:removeArmatureNode(node)");
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene()->getChildrenCount(), 0u);
    run("m:removeDragonBonesData('progress_bar') m:removeTextureAtlas('bar_atlas')");
    EXPECT_FALSE(holds("m:hasDragonBones('progress_bar')"));
    EXPECT_FALSE(dragonbones::Factory::getInstance().getTextureAtlas("bar_atlas"));
}

TEST_F(SkeletonMgrTest, EventTablesCarryTheirKeys)
{
    loadFixture("progress_bar");
    // Both handlers keep the event tables themselves, so the fields can be examined after the
    // frames have run.
    run(R"(
      node = m:buildArmatureNode('progress_bar', 'progress_bar') scene:addChild(node)
      frames, states = {}, {}
      m:registerFrameEventHandler(node, CLuaFunction:create(function(e) frames[#frames + 1] = e end))
      m:registerAnimationEventHandler(node, CLuaFunction:create(function(e) states[#states + 1] = e end))
    )");
    // 5 s is long enough for the idle to finish, and the exact counts also show that no event is
    // delivered twice.
    step(40, 0.125f);
    EXPECT_TRUE(holds("#frames == 3 and #states == 1"));
    run("labels = frames[1].frameLabel .. ',' .. frames[2].frameLabel .. ',' .. frames[3].frameLabel");
    EXPECT_EQ(global("labels"), "startEvent,middleEvent,completeEvent");
    EXPECT_TRUE(holds("frames[2].armatureName == 'progress_bar' and frames[2].animationName == 'idle'"));
    // Scripts see the event type as a number: 7 for these frame labels, 2 for the completion
    // below. A missing bone shows up as nil, whereas a missing label is an empty string.
    EXPECT_TRUE(holds("frames[2].type == 7 and frames[2].isLastAnimation == true and frames[2].boneName == nil"));
    // Only the completion reaches the animation handler, not the start.
    EXPECT_TRUE(holds("states[1].type == 2 and states[1].frameLabel == '' and states[1].animationName == 'idle'"));
}

TEST_F(SkeletonMgrTest, OneHandlerOfEachKind)
{
    loadFixture("mecha_1002_101d_show");
    run(R"(
      node = m:buildArmatureNode('mecha_1002_101d', 'mecha_1002_101d_show') scene:addChild(node)
      first, second = 0, 0
      m:registerAnimationEventHandler(node, CLuaFunction:create(function(e) first = first + 1 end))
      m:registerAnimationEventHandler(node, CLuaFunction:create(function(e) second = second + 1 end))
    )");
    // The idle loops every 3.2 s.
    step(14, 0.5f);
    // 14 steps of 0.5 s make 7 s, which covers the loop ends at 3.2 s and 6.4 s. Registering again
    // replaced the first handler, so it counted neither of them.
    EXPECT_TRUE(holds("first == 0 and second == 2"));
    run("m:unregisterAnimationEventHandler(node)");
    // Another 3.5 s reach 10.5 s and pass the loop end at 9.6 s, which a handler still in place
    // would have counted as a third.
    step(7, 0.5f);
    EXPECT_TRUE(holds("second == 2"));
}

TEST_F(SkeletonMgrTest, GotoPlayFadesAndPausesOnLayerZero)
{
    loadFixture("progress_bar");
    run("node = m:buildArmatureNode('loading', 'progress_bar') scene:addChild(node)");
    step(3, 0.1f);
    run("m:gotoPlay(node, 'hide')");
    // Index 0 relies on the armature node being the scene's only child.
    auto* node = dynamic_cast<dragonbones::ArmatureNode*>(engine::Director::getInstance()->getRunningScene()->getChildren()[0]);
    ASSERT_TRUE(node);
    // A reference to the live list, so the later checks see it change as frames run. Index 0 is
    // the idle until its fade ends and it is dropped; after that it is 'hide'.
    const auto& states = node->getAnimation().getStates();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_TRUE(states[0].isFadingOut());
    EXPECT_TRUE(states[1].isFadingIn());
    const float idleTime = states[0].getCurrentTime();
    step(1, 0.1f);
    EXPECT_EQ(states[0].getCurrentTime(), idleTime) << "the animation fading out stands still";
    // Together with the step above this makes 0.3 s since gotoPlay, past the 0.2 s fade.
    step(2, 0.1f);
    ASSERT_EQ(states.size(), 1u) << "the idle's own fade of 0.2 s is over";
    EXPECT_EQ(states[0].getName(), "hide");

    // The numbers are fade-in time, duration in seconds and play count. With a fade of 0 the
    // previous state is gone at once, without a frame being stepped. The state's time scale is
    // natural length over wanted length: 30 / 24 = 1.25 s, and 1.25 / 2.5 = 0.5.
    run("m:gotoPlay(node, 'idle', 0, 2.5, 1)");
    ASSERT_EQ(states.size(), 1u);
    EXPECT_FLOAT_EQ(states[0].getTimeScale(), 0.5f) << "30 frames at 24 a second stretched to 2.5 s";
    EXPECT_EQ(states[0].getPlayTimes(), 1);
    // This scale belongs to the animation as a whole, apart from the state's own 0.5 above, and
    // stopping does not reset it.
    run("m:setTimeScale(node, 3) m:stop(node)");
    EXPECT_EQ(node->getAnimation().getTimeScale(), 3);
    EXPECT_FALSE(node->getAnimation().isPlaying());
    run("m:play(node)");
    EXPECT_TRUE(node->getAnimation().isPlaying());
}

TEST_F(SkeletonMgrTest, OtherNodesAreRefusedAsArguments)
{
    loadFixture("progress_bar");
    // A node of another type is stopped by the argument check of the Lua binding and raises an
    // error, while nil passes that check and the calls do nothing that raises one.
    const std::string error = errorOf("m:play(engine.Node:create())");
    EXPECT_NE(error.find("invalid arguments in function 'lua_effect_CSkeletonMgr_play'"), std::string::npos) << error;
    EXPECT_EQ(errorOf("m:play(nil) m:stop(nil) m:gotoPlay(nil, 'idle')"), "");
}

TEST_F(SkeletonMgrTest, NodesOutliveTheirRemovedData)
{
    loadFixture("mecha_1002_101d_show");
    run("node = m:buildArmatureNode('mecha_1002_101d', 'mecha_1002_101d_show') scene:addChild(node)"
        "m:removeDragonBonesData('mecha_1002_101d_show') m:removeTextureAtlas('mecha_1002_101d_show')");
    // Purging drops textures that nothing but the cache holds. A node that depended on the removed
    // atlas to keep its texture would be caught out by the frames that follow.
    engine::TextureCache::getInstance().removeUnusedTextures();
    step(3, 0.5f);
    auto* node = dynamic_cast<dragonbones::ArmatureNode*>(engine::Director::getInstance()->getRunningScene()->getChildren()[0]);
    ASSERT_TRUE(node);
    EXPECT_FALSE(node->drawList().empty());
}

TEST_F(SkeletonMgrTest, RefreshLoadsTheAtlasTextureAgain)
{
    loadFixture("progress_bar");
    // Neither raw pointer keeps its texture alive, so `before` is merely compared once the refresh
    // has run, and `after` is read before the atlas is loaded again.
    const engine::Texture2D* before = dragonbones::Factory::getInstance().getTextureAtlas("progress_bar")->texture();
    run("m:refreshTextureAtlasTexture('progress_bar')");
    const engine::Texture2D* after = dragonbones::Factory::getInstance().getTextureAtlas("progress_bar")->texture();
    EXPECT_NE(after, before);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->getPixelsWide(), 1024);
    // Loading the same atlas name again refreshes it too.
    EXPECT_TRUE(CSkeletonMgr::getInstance()->loadTextureAtlas(fixture("progress_bar", "_tex.json"), "progress_bar"));
    EXPECT_NE(dragonbones::Factory::getInstance().getTextureAtlas("progress_bar")->texture(), after);
    run("m:refreshAllTextureAtlasTexture()");
}

TEST_F(SkeletonMgrTest, NameAlreadyRegisteredIsNotLoadedAgain)
{
    testsupport::TempDir dir;
    const std::string other = dir.write("other_ske.json", R"({"name":"other","armature":[{"name":"x","bone":[{"name":"r"}]}]})");
    CSkeletonMgr& m = *CSkeletonMgr::getInstance();
    ASSERT_TRUE(m.loadDragonBonesData(fixture("progress_bar", "_ske.json"), "bars"));
    // A name already taken counts as success, yet the file's content is not taken in: 'bars' keeps
    // its 'loading' armature and does not gain 'x'. The same file loads normally below under a
    // free name.
    EXPECT_TRUE(m.loadDragonBonesData(other, "bars"));
    EXPECT_TRUE(m.hasDragonBones("bars", "loading"));
    EXPECT_FALSE(m.hasDragonBones("bars", "x"));
    EXPECT_TRUE(m.loadDragonBonesData(other));
    EXPECT_TRUE(m.hasDragonBones("other", "x"));
}

// The older XML layout through the whole path: file kind by extension, factory, node, animation.
TEST_F(SkeletonMgrTest, XmlSkeletonPlaysThroughTheManager)
{
    testsupport::TempDir dir;
    // The upper-case extension is deliberate input: the file kind must be recognised regardless of
    // case.
    const std::string file = dir.write("old_ske.XML", R"(<dragonBones name="old" frameRate="10" version="2.3">
      <armature name="swing">
        <bone name="root"/>
        <bone name="arm" parent="root"><transform x="10" y="0"/></bone>
        <animation name="wave" duration="10" loop="1">
          <timeline name="arm">
            <frame duration="5" tweenEasing="0" event="up"><transform x="10" y="0"/></frame>
            <frame duration="5"><transform x="10" y="-20"/></frame>
          </timeline>
        </animation>
      </armature>
    </dragonBones>)");
    CSkeletonMgr& m = *CSkeletonMgr::getInstance();
    ASSERT_TRUE(m.loadDragonBonesData(file));
    EXPECT_TRUE(m.hasDragonBones("old", "swing", "wave"));
    dragonbones::ArmatureNode* node = m.buildArmatureNode("swing", "old");
    ASSERT_TRUE(node);
    engine::Director::getInstance()->getRunningScene()->addChild(node);
    std::vector<std::string> events;
    // Set before gotoPlay, because the 'up' event sits on the very first frame of the timeline.
    node->setFrameEventListener([&](dragonbones::ArmatureNode&, const dragonbones::AnimationEvent& e) {
        events.push_back(e.name + "@" + e.bone);
    });
    m.gotoPlay(node, "wave", 0);
    step(1, 0.25f);
    // At 10 frames a second the first key lasts 5 frames, or 0.5 s. After 0.25 s the linear tween
    // is halfway from y 0 to -20, hence -10.
    EXPECT_NEAR(node->getArmature().getBone("arm")->global.ty, -10, 1e-3);
    EXPECT_EQ(events, (std::vector<std::string>{"up@arm"}));
}

// One file that must be refused. `what` becomes the test's name suffix, so it has to be unique and
// made of letters, digits or underscores. A file name containing "_tex" sends the case to the
// atlas loader, others to the skeleton loader.
struct BadFile {
    const char* what;
    const char* file;     // written into the temporary folder
    const char* contents; // null: not written
};

class SkeletonMgrBadFile : public SkeletonMgrTest, public testing::WithParamInterface<BadFile> {};

TEST_P(SkeletonMgrBadFile, LogsAndLeavesTheFactoryAlone)
{
    testsupport::TempDir dir;
    const std::string path = dir.file(GetParam().file).string();
    if (GetParam().contents)
        dir.write(GetParam().file, GetParam().contents);
    // Valid data is loaded first, so there is something in the factory that a failed load could
    // damage.
    loadFixture("progress_bar");
    const auto skeletons = skeleton("progress_bar");
    // Plain auto makes a copy, so this is a snapshot and not a view of the factory's current list.
    const auto atlases = dragonbones::Factory::getInstance().textureAtlases();
    // Starts after the valid load, so the messages found below stem from the refused file.
    engine::LogCapture log;
    const bool atlas = std::string(GetParam().file).find("_tex") != std::string::npos;
    CSkeletonMgr& m = *CSkeletonMgr::getInstance();
    EXPECT_FALSE(atlas ? m.loadTextureAtlas(path) : m.loadDragonBonesData(path));
    EXPECT_TRUE(log.contains("read file ["));
    EXPECT_TRUE(log.contains("] error!"));
    EXPECT_EQ(skeleton("progress_bar"), skeletons);
    EXPECT_EQ(dragonbones::Factory::getInstance().textureAtlases(), atlases);
    EXPECT_FALSE(m.hasDragonBones("broken"));
}

// Several cases are well formed except for one thing: unknownExtension holds a usable JSON
// skeleton, parentCycle has r and q as each other's parent, and missingTexture names an image that
// does not exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkeletonMgrBadFile,
    testing::Values(
        BadFile{"unknownExtension", "broken_ske.dbbin", R"({"name":"broken","armature":[{"name":"a","bone":[{"name":"r"}]}]})"},
        BadFile{"missingFile", "absent_ske.json", nullptr},
        BadFile{"malformedJson", "broken_ske.json", R"({"name":"broken","armature":[)"},
        BadFile{"malformedXml", "broken_ske.xml", "<dragonBones name='broken'><armature>"},
        BadFile{"parentCycle", "broken_ske.json",
                R"({"name":"broken","armature":[{"name":"a","bone":[{"name":"r","parent":"q"},{"name":"q","parent":"r"}]}]})"},
        BadFile{"missingTexture", "broken_tex.json", R"({"name":"broken","imagePath":"nowhere.png","SubTexture":[]})"},
        BadFile{"malformedAtlas", "broken_tex.json", R"({"name":"broken",)"}),
    [](const testing::TestParamInfo<BadFile>& info) { return info.param.what; });

} // namespace
