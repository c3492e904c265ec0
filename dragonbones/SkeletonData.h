#pragma once
// What a skeleton file holds once read: armatures with their bones, slots, displays, IK
// constraints and animations (keyframed timelines), and texture atlases. Immutable after loading;
// armatures built from it share it.

#include "dragonbones/Geometry2D.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Texture2D;
}

namespace dragonbones {

// Multipliers 0..1 and offsets -255..255 per channel.
struct ColorTransform {
    float alphaMultiplier = 1, redMultiplier = 1, greenMultiplier = 1, blueMultiplier = 1;
    float alphaOffset = 0, redOffset = 0, greenOffset = 0, blueOffset = 0;
};

enum class BlendMode { Normal, Add, Multiply, Screen };

struct BoneData {
    std::string name;
    int parent = -1;  // index into the armature's bones; parents come before their children
    Transform origin; // the rest pose relative to the parent
    float length = 0;
    bool inheritTranslation = true;
    bool inheritRotation = true;
    bool inheritScale = true;
};

enum class DisplayType { Image, Armature, Mesh, BoundingBox };
enum class BoundingBoxShape { Rectangle, Ellipse, Polygon };

// One bone's share of a weighted mesh vertex, in that bone's rest space.
struct VertexInfluence {
    int bone = 0;
    float weight = 0;
    float x = 0, y = 0;
};

struct MeshData {
    std::vector<float> vertices; // x, y pairs in the slot's bone space (unweighted meshes)
    std::vector<float> uvs;      // u, v pairs over the display's texture region
    std::vector<uint16_t> triangles;
    // Weighted meshes: per vertex the range [influenceStart[i], influenceStart[i + 1]).
    std::vector<uint32_t> influenceStart;
    std::vector<VertexInfluence> influences;
    size_t vertexCount() const { return uvs.size() / 2; }
    bool isWeighted() const { return !influenceStart.empty(); }
};

struct BoundingBoxData {
    BoundingBoxShape shape = BoundingBoxShape::Rectangle;
    float width = 0, height = 0;
    std::vector<float> vertices; // polygons: x, y pairs in display space
};

struct DisplayData {
    DisplayType type = DisplayType::Image;
    std::string name;
    std::string path; // the texture region's name (the display's name when the file gives none)
    Transform transform;
    float pivotX = 0.5f, pivotY = 0.5f;
    int childArmature = -1; // index into the skeleton's armatures
    MeshData mesh;
    BoundingBoxData boundingBox;
};

struct SlotData {
    std::string name;
    int parent = 0; // bone index
    int displayIndex = 0;
    BlendMode blendMode = BlendMode::Normal;
    ColorTransform color;
    std::vector<DisplayData> displays;
};

struct IkData {
    std::string name;
    int bone = -1;   // the end of the chain
    int target = -1; // the bone it reaches for
    int chain = 0;   // 0: the bone alone, 1: the bone and its parent
    bool bendPositive = true;
    float weight = 1;
};

// How a keyframe eases towards the next one.
struct Tween {
    enum class Kind : uint8_t { None, Linear, Easing, Curve };
    Kind kind = Kind::None;
    float easing = 0;              // -1 ease in .. 0 linear .. 1 ease out .. 2 in and out
    uint32_t curveStart = 0;       // into the timeline's curve samples
    uint32_t curveCount = 0;
};

struct Keyframe {
    int position = 0; // in frames from the animation's start
    int duration = 0;
    Tween tween;
};

// Keyframes carrying a fixed number of floats each (translation, rotation, colour, deform...).
struct ValueTimeline {
    int valuesPerFrame = 0;
    std::vector<Keyframe> frames;
    std::vector<float> values; // frames.size() * valuesPerFrame
    std::vector<float> curves; // bezier control points of the curve tweens
    bool empty() const { return frames.empty(); }
};

struct BoneTimeline {
    int bone = 0;
    ValueTimeline translate; // x, y offsets from the rest pose
    ValueTimeline rotate;    // rotation, skew offsets (radians, unwrapped along the tween)
    ValueTimeline scale;     // scale factors
};

struct DisplayKeyframe {
    int position = 0;
    int duration = 0;
    int displayIndex = 0;       // -1 hides the slot
    std::string playAnimation;  // a child armature's animation to start on this frame
};

struct SlotTimeline {
    int slot = 0;
    std::vector<DisplayKeyframe> display;
    ValueTimeline color; // the eight ColorTransform values
};

struct DeformTimeline {
    int slot = 0;
    int display = 0;
    ValueTimeline offsets; // x, y per mesh vertex
};

struct ZOrderKeyframe {
    int position = 0;
    int duration = 0;
    std::vector<int> order; // slot indices in drawing order; empty: the armature's own order
};

enum class EventKind : uint8_t { Frame, Sound };

struct EventData {
    EventKind kind = EventKind::Frame;
    std::string name;
    std::string bone; // empty for events not raised by a bone
};

struct EventKeyframe {
    int position = 0;
    std::vector<EventData> events;
};

struct AnimationData {
    std::string name;
    int duration = 0;  // frames
    int playTimes = 1; // 0 loops for ever
    float fadeInTime = 0;
    float timeScale = 1;
    float frameRate = 24;
    std::vector<BoneTimeline> bones;
    std::vector<SlotTimeline> slots;
    std::vector<DeformTimeline> deforms;
    std::vector<ZOrderKeyframe> zOrder;
    std::vector<EventKeyframe> events;
    float durationSeconds() const { return frameRate > 0 ? float(duration) / frameRate : 0; }
};

struct ArmatureData {
    std::string name;
    float frameRate = 24;
    engine::Rect aabb; // skeleton space
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<IkData> iks;
    std::vector<AnimationData> animations;
    std::string defaultAnimation;

    int findBone(const std::string& name) const;
    int findSlot(const std::string& name) const;
    const AnimationData* findAnimation(const std::string& name) const;
};

struct SkeletonData {
    std::string name;
    std::string version;
    float frameRate = 24;
    std::vector<ArmatureData> armatures;

    int findArmature(const std::string& name) const;
};

struct TextureRegion {
    std::string name;
    engine::Rect rect; // pixels in the atlas image, y downwards
    bool rotated = false; // stored a quarter turn clockwise
    float frameX = 0, frameY = 0;        // the trimmed picture's offset in its original frame (<= 0)
    float frameWidth = 0, frameHeight = 0; // the original frame's size
};

struct TextureAtlasData {
    std::string name;
    std::string imagePath; // as the file gives it, relative to the file's folder
    float width = 0, height = 0;
    std::vector<TextureRegion> regions;

    const TextureRegion* findRegion(const std::string& name) const;
};

} // namespace dragonbones
