/*
 * Checks that skeleton and texture atlas text, in JSON or XML, becomes the expected data, and that
 * broken text gives no data but an error saying why. The tests feed in repository fixtures through
 * readFixture or small texts written in place, then compare the parsed structures by index. Many
 * pointer and size checks are ASSERTs because the lines after them dereference or index the
 * result. Refused skeletons sit largely in a table: small helpers wrap one fault in otherwise
 * ordinary JSON, and a single parameterised test runs over the list.
 */
#include "dragonbones/DataReader.h"

#include "dragonbones/SkeletonFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace dragonbones;
using skeletontest::readFixture;
using skeletontest::readJson;

namespace {

TEST(DataReader, FullCharacterBonesSlotsAndChildArmature)
{
    const auto data = readFixture("mecha_1002_101d_show");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->name, "mecha_1002_101d_show");
    ASSERT_EQ(data->armatures.size(), 2u);
    const ArmatureData& mecha = data->armatures[0];
    EXPECT_EQ(mecha.bones.size(), 20u);
    EXPECT_EQ(mecha.slots.size(), 19u);
    EXPECT_EQ(mecha.frameRate, 25);
    EXPECT_EQ(mecha.defaultAnimation, "idle");
    // Parents have to come before their children, so one forward pass over the bones can rely on
    // the parent being done. The pointer difference gives the bone's own index, and a negative
    // parent marks a bone without one.
    for (const BoneData& bone : mecha.bones) {
        if (bone.parent >= 0) {
            EXPECT_LT(bone.parent, &bone - mecha.bones.data()) << bone.name << " comes before its parent";
        }
    }
    const BoneData& root = mecha.bones[size_t(mecha.findBone("root"))];
    EXPECT_FLOAT_EQ(root.origin.x, -1.35f);
    // Angles are stored in radians: 89.6814 degrees is about 1.5652.
    EXPECT_NEAR(root.origin.rotation, 89.6814f * kDegToRad, 1e-6);
    // Skew is the difference between two angles, not an angle of its own: 89.647 - 89.6814 =
    // -0.0344 degrees, about -0.0006 radians. The absolute tolerance of 1e-6 still tells that
    // small value from zero.
    EXPECT_NEAR(root.origin.skew, (89.647f - 89.6814f) * kDegToRad, 1e-6);
    EXPECT_FALSE(root.inheritScale);

    const SlotData& weapon = mecha.slots[size_t(mecha.findSlot("weapon_hand_r"))];
    ASSERT_EQ(weapon.displays.size(), 1u);
    EXPECT_EQ(weapon.displays[0].type, DisplayType::Armature);
    // The display's armature is resolved to a number at reading time; with two armatures in the
    // file, 1 is the second one.
    EXPECT_EQ(weapon.displays[0].childArmature, 1);

    const AnimationData* idle = mecha.findAnimation("idle");
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->duration, 80);
    EXPECT_EQ(idle->playTimes, 0);
    EXPECT_EQ(idle->bones.size(), 20u);
}

TEST(DataReader, EventFramesAtTheirPositions)
{
    const auto data = readFixture("progress_bar");
    ASSERT_TRUE(data);
    const AnimationData* idle = data->armatures[0].findAnimation("idle");
    ASSERT_TRUE(idle);
    ASSERT_EQ(idle->events.size(), 3u);
    const std::pair<int, const char*> expected[] = {{0, "startEvent"}, {50, "middleEvent"}, {100, "completeEvent"}};
    // The fixed bound of 3 relies on the size assertion above; a shorter event list has already
    // ended the test.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(idle->events[i].position, expected[i].first);
        // Two levels are at work here: a frame has a position and its own list of events, so the
        // inner list must be checked before its first entry is read.
        ASSERT_EQ(idle->events[i].events.size(), 1u);
        EXPECT_EQ(idle->events[i].events[0].name, expected[i].second);
    }
    EXPECT_EQ(idle->playTimes, 1);
    // The slot showing the "loading" armature starts its animations from display keyframes.
    const SlotTimeline& loading = idle->slots[1];
    ASSERT_EQ(loading.display.size(), 2u);
    EXPECT_EQ(loading.display[0].playAnimation, "idle");
    EXPECT_EQ(loading.display[1].playAnimation, "hide");
    EXPECT_EQ(loading.display[1].position, 100);
}

// The file gives colour multipliers in percent while the data holds fractions, so 20 reads as 0.2.
// Slot "b" shows that the channels are separate: its alpha is 0.8 while its red stays at 1.
TEST(DataReader, SlotColoursArePercentages)
{
    const auto data = readFixture("bounding_box_tester");
    ASSERT_TRUE(data);
    const ArmatureData& target = data->armatures[size_t(data->findArmature("target"))];
    EXPECT_FLOAT_EQ(target.slots[size_t(target.findSlot("a"))].color.alphaMultiplier, 0.2f);
    EXPECT_FLOAT_EQ(target.slots[size_t(target.findSlot("b"))].color.alphaMultiplier, 0.8f);
    EXPECT_FLOAT_EQ(target.slots[size_t(target.findSlot("b"))].color.redMultiplier, 1.f);
}

TEST(DataReader, TextureAtlasJsonAndXml)
{
    std::string error;
    const auto json = readTextureAtlas(
        testsupport::readWholeFile(skeletontest::fixturePath("mecha_1002_101d_show", "_tex.json")), FileKind::Json, error);
    ASSERT_TRUE(json) << error;
    EXPECT_EQ(json->imagePath, "mecha_1002_101d_show_tex.png");
    const TextureRegion* hand = json->findRegion("mecha_1002_101d_folder/hand_r");
    ASSERT_TRUE(hand);
    EXPECT_EQ(hand->rect, engine::Rect(683, 297, 57, 41));
    // The frame is 42 high but the packed rectangle only 41, so the two heights have to be kept
    // apart.
    EXPECT_EQ(hand->frameHeight, 42);

    // Region "b" covers 8 by 8 pixels of a 10 by 12 frame, and "a" is marked as rotated. The
    // checks below make sure that the flag arrives and that the negative frame offset keeps its
    // sign.
    const auto xml = readTextureAtlas(R"(<TextureAtlas name="ui" imagePath="ui.png">
        <SubTexture name="a" x="2" y="4" width="10" height="20" rotated="true"/>
        <SubTexture name="b" x="12" y="4" width="8" height="8" frameX="-1" frameY="-2" frameWidth="10" frameHeight="12"/>
      </TextureAtlas>)", FileKind::Xml, error);
    ASSERT_TRUE(xml) << error;
    ASSERT_EQ(xml->regions.size(), 2u);
    EXPECT_TRUE(xml->regions[0].rotated);
    EXPECT_EQ(xml->regions[1].frameX, -1);
    EXPECT_EQ(xml->regions[1].frameWidth, 10);
}

// The older XML layout: slots inside the skin ordered by z, timelines with whole poses.
TEST(DataReader, OlderXmlLayoutBecomesOffsetsFromTheRestPose)
{
    // The slots are deliberately out of z order, with armSlot (z 1) written before bodySlot (z 0).
    // The arm rests at (4, 0) with scale 2, so whole poses and offsets from rest give different
    // numbers and cannot be mixed up unnoticed.
    const char* xml = R"(<dragonBones name="old" frameRate="20" version="2.3">
      <armature name="man">
        <bone name="body"><transform x="10" y="5" skX="30" skY="30" scX="1" scY="1"/></bone>
        <bone name="arm" parent="body"><transform x="4" y="0" skX="0" skY="0" scX="2" scY="2"/></bone>
        <skin name="">
          <slot name="armSlot" parent="arm" z="1"><display name="arm" type="image"><transform x="1"/></display></slot>
          <slot name="bodySlot" parent="body" z="0"><display name="body" type="image"/></slot>
        </skin>
        <animation name="wave" duration="10" loop="0">
          <timeline name="arm">
            <frame duration="10" tweenEasing="0" event="lift"><transform x="4" y="2" skX="90" skY="90" scX="2" scY="3"/></frame>
            <frame duration="0"><transform x="4" y="0" skX="0" skY="0" scX="2" scY="2"/></frame>
          </timeline>
        </animation>
      </armature>
    </dragonBones>)";
    std::string error;
    const auto data = readSkeleton(xml, FileKind::Xml, error);
    ASSERT_TRUE(data) << error;
    const ArmatureData& man = data->armatures[0];
    ASSERT_EQ(man.slots.size(), 2u);
    // Sorting by z puts bodySlot first although it is written second.
    EXPECT_EQ(man.slots[0].name, "bodySlot");
    EXPECT_EQ(man.slots[1].displays[0].transform.x, 1);
    const AnimationData& wave = man.animations[0];
    EXPECT_EQ(wave.playTimes, 0);
    ASSERT_EQ(wave.bones.size(), 1u);
    const BoneTimeline& arm = wave.bones[0];
    // Values lie as x, y pairs, one pair per frame. The first frame's pose (4, 2) less the rest
    // position (4, 0) leaves (0, 2), so index 1 is 2.
    EXPECT_FLOAT_EQ(arm.translate.values[1], 2);
    // 90 degrees less the rest angle of 0 is 90 degrees, or half of pi in radians.
    EXPECT_NEAR(arm.rotate.values[0], kPi / 2, 1e-6);
    // Scale is kept as a ratio to the rest scale, not a difference: 3 / 2 = 1.5 for y in the first
    // frame. Index 3 is y in the second frame, where 2 / 2 = 1 means no change.
    EXPECT_FLOAT_EQ(arm.scale.values[1], 1.5f);
    EXPECT_FLOAT_EQ(arm.scale.values[3], 1.f);
    ASSERT_EQ(wave.events.size(), 1u);
    // The event is written on a frame of the arm's timeline but lands in the animation's common
    // list, so it has to carry the name of its bone.
    EXPECT_EQ(wave.events[0].events[0].bone, "arm");
}

TEST(DataReader, MeshWithWeightsIkAndDrawOrder)
{
    // The weight list runs vertex by vertex as a count followed by bone and weight pairs: 1,0,1
    // ties vertex 0 to root; 2,0,0.5,1,0.5 splits vertex 1 between root and tip; 1,1,1 ties vertex
    // 2 to tip. Each bonePose entry is a bone number followed by six matrix numbers, the last two
    // being the position.
    const auto data = readJson(R"({"name":"m","version":"5.5","armature":[{"name":"a",
      "bone":[{"name":"root"},{"name":"tip","parent":"root","transform":{"x":10}}],
      "slot":[{"name":"s0","parent":"root"},{"name":"s1","parent":"root"},{"name":"s2","parent":"root"}],
      "ik":[{"name":"reach","bone":"tip","target":"root","chain":1,"bendPositive":false,"weight":0.5}],
      "skin":[{"slot":[{"name":"s0","display":[{"type":"mesh","name":"cloth","vertices":[0,0,10,0,0,10],
        "uvs":[0,0,1,0,0,1],"triangles":[0,1,2],"weights":[1,0,1,2,0,0.5,1,0.5,1,1,1],
        "slotPose":[1,0,0,1,0,0],"bonePose":[0,1,0,0,1,0,0,1,1,0,0,1,10,0]}]}]}],
      "animation":[{"name":"z","duration":2,"zOrder":{"frame":[{"duration":1,"zOrder":[0,2]},{"duration":1}]},
        "ffd":[{"name":"cloth","slot":"s0","frame":[{"duration":2,"offset":2,"vertices":[1,1]},{"duration":0}]}]}]}]})");
    ASSERT_TRUE(data);
    const ArmatureData& a = data->armatures[0];
    const MeshData& mesh = a.slots[0].displays[0].mesh;
    ASSERT_TRUE(mesh.isWeighted());
    // Three vertices need four starts, since the extra one closes the last range. Counts of 1, 2
    // and 1 give starts 0, 1, 3, 4, so vertex 1 owns influences 1 and 2, and the second of these
    // is its share from tip.
    ASSERT_EQ(mesh.influenceStart.size(), 4u);
    EXPECT_EQ(mesh.influenceStart[1] - mesh.influenceStart[0], 1u);
    EXPECT_EQ(mesh.influenceStart[2] - mesh.influenceStart[1], 2u);
    // Vertex 1 (10, 0) seen from the tip bone, whose bind pose sits at (10, 0).
    const VertexInfluence& tipShare = mesh.influences[2];
    EXPECT_EQ(tipShare.bone, 1);
    EXPECT_FLOAT_EQ(tipShare.x, 0);
    ASSERT_EQ(a.iks.size(), 1u);
    EXPECT_EQ(a.iks[0].chain, 1);
    EXPECT_FALSE(a.iks[0].bendPositive);
    const AnimationData& z = a.animations[0];
    ASSERT_EQ(z.zOrder.size(), 2u);
    // The pair 0,2 moves slot 0 two places up. The remaining slots keep their order and fill the
    // free places, giving s1, s2, s0.
    EXPECT_EQ(z.zOrder[0].order, (std::vector<int>{1, 2, 0}));
    // A frame without a zOrder list gives an empty order rather than a written-out 0, 1, 2, so
    // code using it must accept an empty list.
    EXPECT_TRUE(z.zOrder[1].order.empty());
    ASSERT_EQ(z.deforms.size(), 1u);
    // Each frame is filled out to the full six floats of three vertices. Offset 2 counts floats,
    // not vertices, so the values 1,1 land on vertex 1; the second frame has no values and becomes
    // six zeros.
    EXPECT_EQ(z.deforms[0].offsets.values, (std::vector<float>{0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// One text to be refused. The field what also becomes the test's name, so it must be unique in the
// table and made of letters, digits or underscores.
struct BadInput {
    const char* what;
    FileKind kind;
    std::string text;
    const char* error; // a part of the message
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// BadInput. Without it, a failure would print the raw bytes of the struct.
void PrintTo(const BadInput& input, std::ostream* out) { *out << input.what; }

// Takes bones as comma-separated objects without the brackets. The text in rest is pasted straight
// after the bone array, so it must begin with a comma when it isn't empty.
std::string armatureJson(const std::string& bones, const std::string& rest = "")
{
    return R"({"name":"s","version":"5.5","armature":[{"name":"a","bone":[)" + bones + "]" + rest + "}]}";
}

// Makes one root, b0, and hangs the others directly on it, so the count is the unusual part and
// not the depth. A count of 3 gives b0, b1 and b2; a count of 0 still gives b0.
std::string manyBones(size_t count)
{
    std::string bones = R"({"name":"b0"})";
    for (size_t i = 1; i < count; ++i)
        bones += R"(,{"name":"b)" + std::to_string(i) + R"(","parent":"b0"})";
    return bones;
}

class DataReaderBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(DataReaderBadInput, GivesAnErrorAndNoData)
{
    std::string error;
    EXPECT_FALSE(readSkeleton(GetParam().text, GetParam().kind, error));
    // Only a part of the message is compared, so wording around it may change; the whole message
    // is printed when the part isn't found.
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

const std::string kRoot = R"({"name":"root"})";

// Each expected text ties a case to its own fault, so a refusal for another reason is noticed.
// Some numbers sit just past a limit: frames of 4 + 4 = 8 in an animation of 5, a deform writing
// floats 5 and 6 where three vertices have only 0 to 5, and kMaxBones + 1 bones. The weight list
// asks for 1000000 influences with two numbers left, so a count must be checked against the
// remaining data before it is used.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataReaderBadInput,
    testing::Values(
        BadInput{"malformedJson", FileKind::Json, R"({"armature":[{"name":"a",)", "JSON error"},
        BadInput{"malformedXml", FileKind::Xml, "<dragonBones><armature name='a'></dragonBones>", "XML error"},
        BadInput{"notASkeleton", FileKind::Json, "[1, 2]", "no skeleton"},
        BadInput{"noArmature", FileKind::Json, R"({"name":"s"})", "no armature"},
        BadInput{"missingParent", FileKind::Json, armatureJson(kRoot + R"(,{"name":"arm","parent":"body"})"),
                 "missing parent 'body'"},
        BadInput{"parentCycle", FileKind::Json,
                 armatureJson(kRoot + R"(,{"name":"x","parent":"y"},{"name":"y","parent":"x"})"), "cycle"},
        BadInput{"selfParent", FileKind::Json, armatureJson(R"({"name":"x","parent":"x"})"), "cycle"},
        BadInput{"duplicateBone", FileKind::Json, armatureJson(kRoot + "," + kRoot), "appears twice"},
        BadInput{"tooManyBones", FileKind::Json, armatureJson(manyBones(kMaxBones + 1)), "too many bones"},
        BadInput{"zeroFrameRate", FileKind::Json,
                 R"({"name":"s","frameRate":0,"armature":[{"name":"a","bone":[{"name":"r"}]}]})", "frame rate"},
        BadInput{"slotOnMissingBone", FileKind::Json, armatureJson(kRoot, R"(,"slot":[{"name":"s","parent":"nope"}])"),
                 "missing bone 'nope'"},
        BadInput{"animationLongerThanFrames", FileKind::Json,
                 armatureJson(kRoot, R"(,"animation":[{"name":"walk","duration":30,"bone":[{"name":"root",
                   "translateFrame":[{"duration":10,"tweenEasing":0},{"duration":0,"x":5}]}]}])"),
                 "longer than the frames"},
        BadInput{"framesPastTheEnd", FileKind::Json,
                 armatureJson(kRoot, R"(,"animation":[{"name":"walk","duration":5,"frame":[{"duration":4},{"duration":4}]}])"),
                 "runs past the end"},
        BadInput{"negativeDuration", FileKind::Json,
                 armatureJson(kRoot, R"(,"animation":[{"name":"walk","duration":5,"bone":[{"name":"root",
                   "rotateFrame":[{"duration":-5},{"duration":10}]}]}])"),
                 "negative duration"},
        BadInput{"absurdDuration", FileKind::Json,
                 armatureJson(kRoot, R"(,"animation":[{"name":"walk","duration":1e12}])"), "out of range"},
        BadInput{"triangleOfMissingVertex", FileKind::Json,
                 armatureJson(kRoot, R"(,"slot":[{"name":"s","parent":"root"}],"skin":[{"slot":[{"name":"s",
                   "display":[{"type":"mesh","name":"m","vertices":[0,0,1,0,0,1],"uvs":[0,0,1,0,0,1],"triangles":[0,1,7]}]}]}])"),
                 "missing vertex"},
        BadInput{"weightsRunningOut", FileKind::Json,
                 armatureJson(kRoot, R"(,"slot":[{"name":"s","parent":"root"}],"skin":[{"slot":[{"name":"s",
                   "display":[{"type":"mesh","name":"m","vertices":[0,0,1,0,0,1],"uvs":[0,0,1,0,0,1],"triangles":[0,1,2],
                   "weights":[1,0,1,1000000,0,1]}]}]}])"),
                 "broken weight list"},
        BadInput{"weightToMissingBone", FileKind::Json,
                 armatureJson(kRoot, R"(,"slot":[{"name":"s","parent":"root"}],"skin":[{"slot":[{"name":"s",
                   "display":[{"type":"mesh","name":"m","vertices":[0,0,1,0,0,1],"uvs":[0,0,1,0,0,1],"triangles":[0,1,2],
                   "weights":[1,0,1,1,0,1,1,9,1]}]}]}])"),
                 "missing bone"},
        BadInput{"missingChildArmature", FileKind::Json,
                 armatureJson(kRoot, R"(,"slot":[{"name":"s","parent":"root"}],"skin":[{"slot":[{"name":"s",
                   "display":[{"type":"armature","name":"ghost"}]}]}])"),
                 "missing armature 'ghost'"},
        BadInput{"deformOfMissingVertices", FileKind::Json,
                 armatureJson(kRoot, R"(,"slot":[{"name":"s","parent":"root"}],"skin":[{"slot":[{"name":"s",
                   "display":[{"type":"mesh","name":"m","vertices":[0,0,1,0,0,1],"uvs":[0,0,1,0,0,1],"triangles":[0,1,2]}]}]}],
                   "animation":[{"name":"w","duration":1,"ffd":[{"name":"m","slot":"s","frame":[{"duration":1,"offset":5,"vertices":[1,1]}]}]}])"),
                 "missing vertices"},
        BadInput{"zOrderOutOfPlace", FileKind::Json,
                 armatureJson(kRoot, R"(,"slot":[{"name":"s","parent":"root"}],
                   "animation":[{"name":"w","duration":1,"zOrder":{"frame":[{"duration":1,"zOrder":[0,3]}]}}])"),
                 "out of place"},
        BadInput{"textWhereANumberGoes", FileKind::Json,
                 armatureJson(R"({"name":"r","transform":{"x":"left"}})"), "not a number"}),
    [](const testing::TestParamInfo<BadInput>& info) { return info.param.what; });

TEST(DataReader, DeepNestingIsRefusedWithoutRunningOutOfStack)
{
    std::string error;
    // The brackets balance, so the depth of a million levels is what strains the reader. One that
    // recursed for each level without a limit could exhaust the stack here.
    const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
    EXPECT_FALSE(readSkeleton(deep, FileKind::Json, error));
    std::string nested;
    for (int i = 0; i < 100000; ++i)
        nested += "<b>";
    // The tags are still open at this point, so the reader may object to the missing ends or to
    // the depth; no message is checked.
    EXPECT_FALSE(readSkeleton("<dragonBones>" + nested, FileKind::Xml, error));
    for (int i = 0; i < 100000; ++i)
        nested += "</b>";
    // With the end tags added the nesting is well formed, so the message checked next must name
    // the depth.
    EXPECT_FALSE(readSkeleton("<dragonBones>" + nested + "</dragonBones>", FileKind::Xml, error));
    EXPECT_NE(error.find("nests too deeply"), std::string::npos) << error;
}

TEST(DataReader, BadAtlasInput)
{
    // The same string serves the three calls, so each message check has to directly follow the
    // call it belongs to.
    std::string error;
    EXPECT_FALSE(readTextureAtlas(R"({"SubTexture":[]})", FileKind::Json, error));
    EXPECT_NE(error.find("names no image"), std::string::npos) << error;
    EXPECT_FALSE(readTextureAtlas(R"({"imagePath":"a.png","SubTexture":[{"name":"x","width":-4}]})", FileKind::Json, error));
    EXPECT_NE(error.find("outside the image"), std::string::npos) << error;
    EXPECT_FALSE(readTextureAtlas("<TextureAtlas", FileKind::Xml, error));
}

TEST(DataReader, FileKindByExtensionIgnoringCase)
{
    EXPECT_EQ(fileKindOf("a/b_ske.json"), FileKind::Json);
    EXPECT_EQ(fileKindOf("a/B_SKE.JSON"), FileKind::Json);
    EXPECT_EQ(fileKindOf("skeleton.Xml"), FileKind::Xml);
    EXPECT_EQ(fileKindOf("skeleton.dbbin"), FileKind::Unknown);
    // A bare "json" has no dot and so no extension, which makes it Unknown even though it spells a
    // known kind.
    EXPECT_EQ(fileKindOf("json"), FileKind::Unknown);
}

} // namespace
