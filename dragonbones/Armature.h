#pragma once
// One skeleton in play: bones with their world transforms, slots showing one display each (a
// texture region, a mesh, a child armature or a bounding box), the drawing order and the
// animation that moves them. Everything is in skeleton space (y downwards).

#include "dragonbones/Animation.h"
#include "dragonbones/Sampling.h"
#include "dragonbones/SkeletonData.h"
#include "dragonbones/TextureAtlas.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace dragonbones {

class DrawList;

struct Bone {
    const BoneData* data = nullptr;
    Transform pose;   // the animation's offset from the rest pose
    Transform local;  // rest pose and animation combined
    Matrix global;    // skeleton space
    Transform globalTransform;
    float ikRotation = 0; // added by IK constraints after the animation
};

struct SlotDisplay {
    const DisplayData* data = nullptr;
    std::shared_ptr<TextureAtlas> atlas; // image and mesh displays
    const TextureRegion* region = nullptr;
    std::unique_ptr<Armature> child;     // armature displays
};

struct Slot {
    const SlotData* data = nullptr;
    int displayIndex = 0; // -1: nothing shown
    ColorTransform color;
    std::vector<SlotDisplay> displays;
    std::vector<float> deform; // offsets of the shown mesh's vertices (x, y pairs)

    const SlotDisplay* currentDisplay() const;
    SlotDisplay* currentDisplay();
};

// Finds the texture region a display names: the atlas holding it and the region.
using RegionLookup = std::function<bool(const std::string& path, std::shared_ptr<TextureAtlas>& atlas,
                                        const TextureRegion*& region)>;

class Armature {
public:
    // Null when the skeleton has no armature of that index or a child armature nests itself.
    static std::unique_ptr<Armature> build(std::shared_ptr<const SkeletonData> skeleton, int armatureIndex,
                                           const RegionLookup& lookup);
    ~Armature();
    Armature(const Armature&) = delete;
    Armature& operator=(const Armature&) = delete;

    const ArmatureData& data() const { return *_data; }
    const SkeletonData& skeleton() const { return *_skeleton; }
    const std::string& getName() const { return _data->name; }
    Animation& getAnimation() { return _animation; }
    const Animation& getAnimation() const { return _animation; }

    // Moves the animation on, then poses bones and slots and the child armatures.
    void advanceTime(float dt);
    // Bones' world transforms from their current local poses, then IK.
    void updateWorldTransforms();

    std::vector<Bone>& bones() { return _bones; }
    const std::vector<Bone>& bones() const { return _bones; }
    std::vector<Slot>& slots() { return _slots; }
    const std::vector<Slot>& slots() const { return _slots; }
    const Bone* getBone(const std::string& name) const;
    Slot* getSlot(const std::string& name);
    // Slot indices in drawing order.
    const std::vector<int>& drawOrder() const { return _drawOrder; }
    void setDrawOrder(const std::vector<int>* order);

    // Events of the last advanceTime, in the order they happened.
    std::span<const AnimationEvent> events() const { return {_events.data(), _eventCount}; }
    // A fresh entry at the end of the queue (entries are reused from frame to frame).
    AnimationEvent& pushEvent();
    void clearEvents() { _eventCount = 0; }

    // The axis-aligned bounds of everything shown, in skeleton space; empty when nothing is.
    engine::Rect getBounds() const;
    // The outline of a slot's bounding-box display in skeleton space (false when it shows none).
    bool getBoundingBoxPolygon(const Slot& slot, std::vector<float>& outline) const;
    // The name of the first slot (in drawing order) whose bounding box contains the point, or null.
    const std::string* containsPoint(float x, float y) const;
    // The first bounding-box slot the segment crosses, or null.
    const std::string* intersectsSegment(float x0, float y0, float x1, float y1) const;

    // Scratch space of the animation's blending (reused every frame).
    PoseBlender& blender() { return _blender; }

    // Appends the shown displays' triangles in node space (y up) through `toNode`.
    void appendGeometry(DrawList& list, const Matrix& toNode, const ColorTransform& tint) const;

private:
    Armature(std::shared_ptr<const SkeletonData> skeleton, const ArmatureData& data);
    bool buildSlots(const RegionLookup& lookup, int depth);
    static std::unique_ptr<Armature> buildNested(std::shared_ptr<const SkeletonData> skeleton, int armatureIndex,
                                                 const RegionLookup& lookup, int depth);
    void updateBone(Bone& bone);
    void applyIk();
    void advanceChildren(float dt);
    Matrix displayMatrix(const Slot& slot, const SlotDisplay& display) const;
    void appendRegion(DrawList& list, const Slot& slot, const SlotDisplay& display, const Matrix& toNode,
                      const ColorTransform& tint) const;
    void appendMesh(DrawList& list, const Slot& slot, const SlotDisplay& display, const Matrix& toNode,
                    const ColorTransform& tint) const;
    void meshVertex(const Slot& slot, const MeshData& mesh, size_t i, float& x, float& y) const;
    void unionDisplayBounds(const Slot& slot, const Matrix& toSkeleton, engine::Rect& bounds, bool& any) const;

    std::shared_ptr<const SkeletonData> _skeleton;
    const ArmatureData* _data;
    std::vector<Bone> _bones;
    std::vector<Slot> _slots;
    std::vector<int> _drawOrder;
    Animation _animation;
    PoseBlender _blender;
    std::vector<AnimationEvent> _events;
    size_t _eventCount = 0;
};

} // namespace dragonbones
