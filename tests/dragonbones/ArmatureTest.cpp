/*
 * Checks where an armature puts its bones, and what follows from that: inverse kinematics,
 * weighted meshes, overall bounds and hit tests on bounding boxes. The character's bones are
 * compared with CharacterModel, which reads the same skeleton file and works out the transforms
 * separately in doubles. The other tests use small inline skeletons or fixtures whose results can
 * be worked out by hand. Skeleton y runs down, so a positive quarter turn takes +x to +y.
 */
#include "dragonbones/Armature.h"

#include "dragonbones/DrawList.h"
#include "dragonbones/SkeletonFixtures.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
#include <map>

using namespace dragonbones;
using skeletontest::buildArmature;
using skeletontest::readJson;

namespace {

// Written out in double, so the expected values do not rest on the library's own constants.
constexpr double kDeg = 3.14159265358979323846 / 180;

// A small model of the format's bone maths, in doubles, read straight from the file: linear
// tweens between keyframes, each bone placed by its parent's matrix, rotations added, scales not
// inherited (every bone of the character says so).
class CharacterModel {
public:
    explicit CharacterModel(const std::string& json)
    {
        _doc.Parse(json.c_str());
        // Covers the first armature and its first animation, so the armature under test has to be
        // playing that one.
        const auto& armature = _doc["armature"][0];
        for (const auto& b : armature["bone"].GetArray())
            _bones.push_back(&b);
        for (const auto& t : armature["animation"][0]["bone"].GetArray())
            _timelines[t["name"].GetString()] = &t;
    }

    // A 2 x 3 matrix in the library's layout: (x, y) goes to (a x + c y + tx, b x + d y + ty). The
    // x axis is (a, b), which is why rotation() reads the angle from those two.
    struct World {
        double a, b, c, d, tx, ty;
        double rotation() const { return std::atan2(b, a); }
    };

    // Builds the bone's local pose at the given frame and places it under its parent, calling
    // itself up to the root. The name must be one from the file. Nothing is cached, so a parent is
    // worked out again for each child asked about.
    World world(const std::string& name, double frame) const
    {
        const rapidjson::Value& bone = *find(name);
        const auto tf = bone.HasMember("transform") ? &bone["transform"] : nullptr;
        // Members left out of the file take the identity value: 0 for offsets and angles, 1 for
        // scales.
        auto get = [&](const char* key, double fallback) {
            return tf && tf->HasMember(key) ? (*tf)[key].GetDouble() : fallback;
        };
        double x = get("x", 0), y = get("y", 0);
        // skY turns the x axis and skX the y axis, so their difference is the skew. Equal values,
        // such as 90 and 90, make a plain quarter turn with no skew.
        double rotation = get("skY", 0) * kDeg, skew = (get("skX", 0) - get("skY", 0)) * kDeg;
        const double sx = get("scX", 1), sy = get("scY", 1);
        if (const auto t = _timelines.find(name); t != _timelines.end()) {
            // Timeline values are offsets from the rest pose, so they are added to it rather than
            // replacing it.
            x += sample(*t->second, "translateFrame", "x", frame);
            y += sample(*t->second, "translateFrame", "y", frame);
            rotation += sample(*t->second, "rotateFrame", "rotate", frame) * kDeg;
        }
        if (!bone.HasMember("parent"))
            return matrix(x, y, rotation, skew, sx, sy);
        const World p = world(bone["parent"].GetString(), frame);
        // The position goes through the parent's full matrix, scale included, although the scale
        // is not handed on to the child's own axes.
        const double px = p.a * x + p.c * y + p.tx, py = p.b * x + p.d * y + p.ty;
        // Undoes matrix(): atan2(-c, d) gives rotation plus skew, so the rotation is taken off
        // again. This holds for positive scales; a negative one would turn the angle by half a
        // circle.
        const double parentRotation = std::atan2(p.b, p.a), parentSkew = std::atan2(-p.c, p.d) - parentRotation;
        return matrix(px, py, rotation + parentRotation, skew + parentSkew, sx, sy);
    }

private:
    static World matrix(double x, double y, double rotation, double skew, double sx, double sy)
    {
        return {std::cos(rotation) * sx, std::sin(rotation) * sx, -std::sin(rotation + skew) * sy,
                std::cos(rotation + skew) * sy, x, y};
    }

    // Value of one timeline at a frame, or 0 if the bone has no such timeline. With keyframes 0
    // (duration 10) and 100 (duration 0), frame 5 gives 0 + 100 * 5 / 10 = 50. Past the last
    // keyframe its value holds.
    static double sample(const rapidjson::Value& timeline, const char* key, const char* value, double frame)
    {
        if (!timeline.HasMember(key))
            return 0;
        const auto& frames = timeline[key];
        double at = 0;
        for (rapidjson::SizeType i = 0; i < frames.Size(); ++i) {
            const double duration = frames[i]["duration"].GetDouble();
            // Keyframes may leave out the member, which then counts as 0.
            auto v = [&](rapidjson::SizeType k) { return frames[k].HasMember(value) ? frames[k][value].GetDouble() : 0; };
            // The last keyframe has no successor to tween to, hence the index test. A keyframe of
            // duration 0 cannot match, since frame is at least `at` here, so the division never
            // meets a zero.
            if (frame < at + duration && i + 1 < frames.Size())
                return v(i) + (v(i + 1) - v(i)) * (frame - at) / duration;
            at += duration;
        }
        return frames.Empty() ? 0 : (frames[frames.Size() - 1].HasMember(value) ? frames[frames.Size() - 1][value].GetDouble() : 0);
    }

    const rapidjson::Value* find(const std::string& name) const
    {
        for (const rapidjson::Value* b : _bones)
            if (name == (*b)["name"].GetString())
                return b;
        return nullptr;
    }

    rapidjson::Document _doc;
    // These and the timelines point into _doc, which must therefore stay alive and unchanged as
    // long as the model is used.
    std::vector<const rapidjson::Value*> _bones;
    std::map<std::string, const rapidjson::Value*> _timelines;
};

TEST(ArmatureTransforms, CharacterRootWorkedOutByHand)
{
    auto armature = skeletontest::buildFixtureArmature("mecha_1002_101d_show", "mecha_1002_101d");
    ASSERT_TRUE(armature);
    // 20 of the idle's 80 frames at 25 per second: half way through the first tween.
    armature->advanceTime(0.8f);
    const Bone& root = *armature->getBone("root");
    // Rest value plus half the offset of the next keyframe: x is -1.375, y is -236.35 and the
    // rotation 89.3064 degrees.
    EXPECT_NEAR(root.global.tx, -1.35 - 0.05 / 2, 1e-4);
    EXPECT_NEAR(root.global.ty, -233.4 - 5.9 / 2, 1e-4);
    EXPECT_NEAR(root.globalTransform.rotation, (89.6814 - 0.75 / 2) * kDeg, 1e-5);
    EXPECT_NEAR(root.globalTransform.scaleX, 0.9989, 1e-5);
}

TEST(ArmatureTransforms, EveryCharacterBoneAgreesWithTheModel)
{
    const std::string json = testsupport::readWholeFile(skeletontest::fixturePath("mecha_1002_101d_show", "_ske.json"));
    const CharacterModel model(json);
    auto armature = skeletontest::buildFixtureArmature("mecha_1002_101d_show", "mecha_1002_101d");
    ASSERT_TRUE(armature);
    double seconds = 0;
    // The running total visits frames 0, 20, 42.5, 60 and 85. The last wraps to frame 5 of the
    // second loop, and the zero step checks the starting pose.
    for (const double step : {0.0, 0.8, 0.9, 0.7, 1.0}) {
        armature->advanceTime(float(step));
        seconds += step;
        const double frame = std::fmod(seconds * 25, 80);
        for (const Bone& bone : armature->bones()) {
            const CharacterModel::World w = model.world(bone.data->name, frame);
            SCOPED_TRACE(bone.data->name + " at frame " + std::to_string(frame));
            // Positions run into the hundreds while the axes stay near 1, so float rounding needs
            // a wider tolerance here.
            EXPECT_NEAR(bone.global.tx, w.tx, 2e-3);
            EXPECT_NEAR(bone.global.ty, w.ty, 2e-3);
            EXPECT_NEAR(bone.global.a, w.a, 1e-4);
            EXPECT_NEAR(bone.global.b, w.b, 1e-4);
            EXPECT_NEAR(bone.global.c, w.c, 1e-4);
            EXPECT_NEAR(bone.global.d, w.d, 1e-4);
        }
    }
}

struct InheritCase {
    // Becomes the test's name, so it must be unique and free of spaces and punctuation.
    const char* what;
    const char* flags; // JSON members of the child bone
    float x, y, rotationDegrees, scaleX;
};

class ArmatureInheritance : public testing::TestWithParam<InheritCase> {};

// The parent sits at (100, 0) turned a quarter (y down: +x turns to +y) and scaled 2; the child
// sits 10 along the parent's x.
TEST_P(ArmatureInheritance, ChildPlacedByWhatItInherits)
{
    const auto data = readJson(std::string(R"({"name":"s","armature":[{"name":"a","bone":[
        {"name":"p","transform":{"x":100,"skX":90,"skY":90,"scX":2,"scY":2}},
        {"name":"c","parent":"p","transform":{"x":10})") + GetParam().flags + "}]}]}");
    auto armature = buildArmature(data, "a");
    ASSERT_TRUE(armature);
    // Read without advanceTime(): building the armature has to place the bones already.
    const Bone& child = *armature->getBone("c");
    EXPECT_NEAR(child.global.tx, GetParam().x, 1e-4);
    EXPECT_NEAR(child.global.ty, GetParam().y, 1e-4);
    EXPECT_NEAR(child.globalTransform.rotation, GetParam().rotationDegrees * kDeg, 1e-5);
    EXPECT_NEAR(child.globalTransform.scaleX, GetParam().scaleX, 1e-5);
}

// The parent turns and doubles the child's 10 into 20 along y, giving (100, 20). Dropping scale or
// rotation changes the child's own axes but not that position. Without translation the child stays
// at its own (10, 0), while still turned and scaled.
INSTANTIATE_TEST_SUITE_P(Cases, ArmatureInheritance,
                         testing::Values(InheritCase{"everything", "", 100, 20, 90, 2},
                                         InheritCase{"noScale", R"(,"inheritScale":false)", 100, 20, 90, 1},
                                         InheritCase{"noRotation", R"(,"inheritRotation":false)", 100, 20, 0, 2},
                                         InheritCase{"noTranslation", R"(,"inheritTranslation":false)", 10, 0, 90, 2}),
                         [](const testing::TestParamInfo<InheritCase>& info) { return info.param.what; });

TEST(ArmatureIk, OneBoneTurnsToItsTarget)
{
    const auto data = readJson(R"({"name":"s","armature":[{"name":"a","bone":[{"name":"root"},
        {"name":"arm","parent":"root","length":10},{"name":"goal","parent":"root","transform":{"x":0,"y":10}}],
        "ik":[{"name":"k","bone":"arm","target":"goal"}]}]})");
    auto armature = buildArmature(data, "a");
    ASSERT_TRUE(armature);
    // The goal lies straight along +y from the arm's origin, which is a quarter turn.
    EXPECT_NEAR(armature->getBone("arm")->globalTransform.rotation, 90 * kDeg, 1e-5);
}

TEST(ArmatureIk, TwoBoneChainReachesItsTarget)
{
    // The goal is √180, about 13.4, from the root and the two bones reach 20, so the elbow has to
    // bend. It can do so to either side, and both settings must bring the tip to the same point.
    for (const char* bend : {"true", "false"}) {
        const auto data = readJson(std::string(R"({"name":"s","armature":[{"name":"a","bone":[{"name":"root"},
            {"name":"upper","parent":"root","length":10},{"name":"lower","parent":"upper","length":10,"transform":{"x":10}},
            {"name":"goal","parent":"root","transform":{"x":12,"y":6}}],
            "ik":[{"name":"k","bone":"lower","target":"goal","chain":1,"bendPositive":)") + bend + "}]}]}");
        auto armature = buildArmature(data, "a");
        ASSERT_TRUE(armature);
        const Bone& lower = *armature->getBone("lower");
        float tipX, tipY;
        // The tip is 10 along the bone's own x axis, its length.
        lower.global.apply(10, 0, tipX, tipY);
        EXPECT_NEAR(tipX, 12, 1e-3) << bend;
        EXPECT_NEAR(tipY, 6, 1e-3) << bend;
    }
}

// One slot showing a texture region, one a weighted mesh across two bones.
const char* kMeshSkeleton = R"({"name":"s","frameRate":10,"armature":[{"name":"a","bone":[{"name":"root"},
    {"name":"tip","parent":"root","transform":{"x":10}}],
  "slot":[{"name":"box","parent":"root"},{"name":"cloth","parent":"root"}],
  "skin":[{"slot":[{"name":"box","display":[{"name":"red","transform":{"x":5}}]},
    {"name":"cloth","display":[{"type":"mesh","name":"cloth","path":"red","vertices":[0,0,10,0,10,10],
      "uvs":[0,0,1,0,1,1],"triangles":[0,1,2],"weights":[1,0,1,1,1,1,1,1,1],
      "slotPose":[1,0,0,1,0,0],"bonePose":[0,1,0,0,1,0,0,1,1,0,0,1,10,0]}]}]}],
  "animation":[{"name":"bend","duration":10,"bone":[{"name":"tip","rotateFrame":[{"duration":10,"tweenEasing":0},
    {"duration":0,"rotate":90}]}]}]}]})";

std::shared_ptr<TextureAtlas> redAtlas()
{
    TextureAtlasData data;
    // An upright region of 4 x 2 without trimming. The null texture suppresses drawing but leaves
    // the sizes that the bounds need.
    data.regions.push_back({"red", engine::Rect(0, 0, 4, 2), false, 0, 0, 4, 2});
    return std::make_shared<TextureAtlas>(std::move(data), "", nullptr);
}

TEST(ArmatureGeometry, WeightedMeshFollowsItsBones)
{
    auto armature = buildArmature(readJson(kMeshSkeleton), "a", redAtlas());
    ASSERT_TRUE(armature);
    // Nothing drawn (no texture), but the bounds show where everything is: the box 4 x 2 around
    // (5, 0), the mesh's triangle (0, 0), (10, 0), (10, 10).
    EXPECT_EQ(armature->getBounds(), engine::Rect(0, -1, 10, 11));
    armature->getAnimation().play("bend");
    // One second is the full 10 frames, so the tip reaches its last keyframe. The triangle
    // collapses onto the x axis, and the lowest edge left is that of the box, at y 1.
    armature->advanceTime(1);
    // The tip turned a quarter: its vertices (10, 0) and (10, 10) go to (10, 0) and (0, 0).
    EXPECT_NEAR(armature->getBounds().getMaxY(), 1, 1e-4);
    EXPECT_NEAR(armature->getBounds().getMinX(), 0, 1e-4);
    EXPECT_NEAR(armature->getBounds().getMaxX(), 10, 1e-4);
}

TEST(ArmatureGeometry, BoundsOfNestedArmatures)
{
    auto armature = skeletontest::buildFixtureArmature("bounding_box_tester", "tester");
    ASSERT_TRUE(armature);
    // Worked out from the file: the big target circle (100 wide, scaled 0.6) on the left, the
    // small target (scaled 0.4) and the points' lines at x 100 on the right.
    const engine::Rect bounds = armature->getBounds();
    // The left circle has radius 100 * 0.6 / 2 = 30 around the origin, which sets three of the
    // edges. The right one reaches 100 + 100 * 0.4 / 2 = 120.
    EXPECT_NEAR(bounds.getMinX(), -30, 1e-3);
    EXPECT_NEAR(bounds.getMaxX(), 120, 1e-3);
    EXPECT_NEAR(bounds.getMinY(), -30, 1e-3);
    EXPECT_NEAR(bounds.getMaxY(), 30, 1e-3);
}

const char* kBoxes = R"({"name":"s","armature":[{"name":"a","bone":[{"name":"root"},
    {"name":"moved","parent":"root","transform":{"x":100}}],
  "slot":[{"name":"rect","parent":"root"},{"name":"tri","parent":"moved"},{"name":"ring","parent":"root"}],
  "skin":[{"slot":[{"name":"rect","display":[{"type":"boundingBox","subType":"rectangle","name":"r","width":20,"height":10}]},
    {"name":"tri","display":[{"type":"boundingBox","subType":"polygon","name":"t","vertices":[0,0,20,0,0,20]}]},
    {"name":"ring","display":[{"type":"boundingBox","subType":"ellipse","name":"e","width":40,"height":20,
      "transform":{"y":50}}]}]}]}]})";

struct PointCase {
    float x, y;
    const char* slot; // null: none
};

TEST(ArmatureBoundingBoxes, PointsInsideTheirShapes)
{
    auto armature = buildArmature(readJson(kBoxes), "a");
    ASSERT_TRUE(armature);
    // The rectangle spans ±10 by ±5. The triangle starts at x 100 and ends where (x - 100) + y
    // exceeds 20, so (105, 5) is in and (115, 15) out. The ellipse has half axes 20 and 10 around
    // (0, 50): (19, 59) is within its enclosing rectangle but gives 0.90 + 0.81 > 1, so it misses.
    const PointCase cases[] = {{0, 0, "rect"},     {9, 4, "rect"},   {11, 0, nullptr},  {105, 5, "tri"},
                               {115, 15, nullptr}, {0, 50, "ring"},  {19, 50, "ring"},  {19, 59, nullptr},
                               {50, 50, nullptr}};
    for (const PointCase& c : cases) {
        // Gives the name of the slot that was hit, or null when the point is in none.
        const std::string* hit = armature->containsPoint(c.x, c.y);
        if (c.slot) {
            ASSERT_TRUE(hit) << c.x << "," << c.y;
            EXPECT_EQ(*hit, c.slot) << c.x << "," << c.y;
        } else {
            // The message is evaluated only on failure, when hit is not null, so reading *hit is
            // fine.
            EXPECT_FALSE(hit) << c.x << "," << c.y << " hit " << *hit;
        }
    }
    // x 50 runs between the ellipse, which ends at 20, and the triangle, which begins at 100. The
    // line at x 110 below crosses the triangle from y 0 to 10.
    const std::string* crossed = armature->intersectsSegment(50, -30, 50, 100);
    EXPECT_FALSE(crossed);
    crossed = armature->intersectsSegment(110, -30, 110, 100);
    ASSERT_TRUE(crossed);
    EXPECT_EQ(*crossed, "tri");
    // Bounding boxes are not drawn: an armature of boxes alone shows nothing.
    EXPECT_EQ(armature->getBounds(), engine::Rect());
}

} // namespace
