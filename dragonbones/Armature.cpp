/*
 * Builds an armature from shared skeleton data, poses it step by step, and turns the pose into
 * triangles, bounds and hit tests. A step clears the events, advances the animation, blends the
 * poses, works out each bone's global matrix with inverse kinematics on top, and last moves on the
 * child armatures being shown. Drawing, bounds and hit tests just read those matrices and the
 * slots' current displays, so they show the state of the latest step. Child armatures sit inside
 * slot displays, and building, stepping, drawing and bounds all go down into them recursively.
 */
#include "dragonbones/Armature.h"

#include "dragonbones/DataReader.h"
#include "dragonbones/DrawList.h"
#include "engine/base/Log.h"
#include "engine/resources/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace dragonbones {

// A negative index means that the slot shows nothing. An index past the end is treated the same
// way, so callers have just null to check for.
const SlotDisplay* Slot::currentDisplay() const
{
    return displayIndex >= 0 && size_t(displayIndex) < displays.size() ? &displays[size_t(displayIndex)] : nullptr;
}

SlotDisplay* Slot::currentDisplay()
{
    return displayIndex >= 0 && size_t(displayIndex) < displays.size() ? &displays[size_t(displayIndex)] : nullptr;
}

// Bones, slots and displays keep plain pointers into the skeleton data, and the shared pointer
// keeps that data alive. The animation holds a reference to this object, so an armature has to
// stay at its address; build hands it out in a unique_ptr.
Armature::Armature(std::shared_ptr<const SkeletonData> skeleton, const ArmatureData& data)
    : _skeleton(std::move(skeleton)), _data(&data), _animation(*this)
{
}

Armature::~Armature() = default;

// Returns null for a missing skeleton, an index out of range, or a child armature that cannot be
// built.
std::unique_ptr<Armature> Armature::build(std::shared_ptr<const SkeletonData> skeleton, int armatureIndex,
                                          const RegionLookup& lookup)
{
    return buildNested(std::move(skeleton), armatureIndex, lookup, 0);
}

std::unique_ptr<Armature> Armature::buildNested(std::shared_ptr<const SkeletonData> skeleton, int armatureIndex,
                                                const RegionLookup& lookup, int depth)
{
    if (!skeleton || armatureIndex < 0 || size_t(armatureIndex) >= skeleton->armatures.size())
        return nullptr;
    // Stops the recursion when an armature contains itself, directly or through others. The null
    // travels up through buildSlots, so the outermost build fails as a whole.
    if (depth > kMaxArmatureNesting) {
        engine::log("<dragonbones>armature '%s' nests child armatures too deeply",
                    skeleton->armatures[size_t(armatureIndex)].name.c_str());
        return nullptr;
    }
    const ArmatureData& data = skeleton->armatures[size_t(armatureIndex)];
    std::unique_ptr<Armature> armature(new Armature(skeleton, data));
    armature->_bones.resize(data.bones.size());
    for (size_t i = 0; i < data.bones.size(); ++i)
        armature->_bones[i].data = &data.bones[i];
    if (!armature->buildSlots(lookup, depth))
        return nullptr;
    // The draw order starts as the order of the slots in the data: 0, 1, 2 and so on.
    armature->_drawOrder.resize(data.slots.size());
    std::iota(armature->_drawOrder.begin(), armature->_drawOrder.end(), 0);
    if (!data.defaultAnimation.empty())
        armature->_animation.play(data.defaultAnimation);
    // Posing once here gives valid bone matrices before the first advanceTime, so a new armature
    // can be drawn or measured at once, even without a default animation.
    armature->_animation.applyPoses();
    armature->updateWorldTransforms();
    return armature;
}

bool Armature::buildSlots(const RegionLookup& lookup, int depth)
{
    _slots.resize(_data->slots.size());
    for (size_t i = 0; i < _data->slots.size(); ++i) {
        const SlotData& data = _data->slots[i];
        Slot& slot = _slots[i];
        slot.data = &data;
        slot.displayIndex = data.displayIndex;
        slot.color = data.color;
        // The displays keep the order of the data, because displayIndex picks from both.
        slot.displays.resize(data.displays.size());
        for (size_t d = 0; d < data.displays.size(); ++d) {
            const DisplayData& display = data.displays[d];
            SlotDisplay& shown = slot.displays[d];
            shown.data = &display;
            if (display.type == DisplayType::Image || display.type == DisplayType::Mesh) {
                // A missing region is logged but does not fail the build; the display keeps no
                // region and is skipped when drawing and in the bounds.
                if (!lookup || !lookup(display.path, shown.atlas, shown.region))
                    engine::log("<dragonbones>armature '%s': no texture region '%s'", _data->name.c_str(),
                                display.path.c_str());
            } else if (display.type == DisplayType::Armature) {
                // Each display gets an armature of its own, so two slots that show the same child
                // play independently. They share the skeleton data.
                shown.child = buildNested(_skeleton, display.childArmature, lookup, depth + 1);
                if (!shown.child)
                    return false;
            }
        }
    }
    return true;
}

const Bone* Armature::getBone(const std::string& name) const
{
    const int index = _data->findBone(name);
    return index < 0 ? nullptr : &_bones[size_t(index)];
}

Slot* Armature::getSlot(const std::string& name)
{
    const int index = _data->findSlot(name);
    return index < 0 ? nullptr : &_slots[size_t(index)];
}

void Armature::setDrawOrder(const std::vector<int>* order)
{
    // Null, or a list whose length differs from the number of slots, falls through to the default
    // order. The entries are used as slot indices without a further check, so each must be a valid
    // one.
    if (order && order->size() == _slots.size()) {
        std::copy(order->begin(), order->end(), _drawOrder.begin());
        return;
    }
    std::iota(_drawOrder.begin(), _drawOrder.end(), 0);
}

// Entries past _eventCount are handed out again before the list grows, so their strings can keep
// their memory. The entry returned may hold an earlier event, and the caller has to set every
// field.
AnimationEvent& Armature::pushEvent()
{
    if (_eventCount == _events.size())
        _events.emplace_back();
    return _events[_eventCount++];
}

void Armature::advanceTime(float dt)
{
    // The order matters: old events go before new ones are queued, poses need the new times, and
    // matrices need the new poses. Children come last, so a child animation started by a keyframe
    // in this step already moves on by dt.
    clearEvents();
    _animation.advanceTime(dt);
    _animation.applyPoses();
    updateWorldTransforms();
    advanceChildren(dt);
}

void Armature::advanceChildren(float dt)
{
    // Just the display being shown is advanced; hidden children stand still until they are shown
    // again. They get the plain dt, so the time scale of this armature's animation does not affect
    // them.
    for (Slot& slot : _slots)
        if (SlotDisplay* display = slot.currentDisplay(); display && display->child)
            display->child->advanceTime(dt);
}

// Combines the rest transform with the animated pose: offsets and angles add up, scales multiply.
// The inverse kinematics turn is kept apart from the pose, so the blended pose itself is not
// altered. The parent has to be up to date already, as its global matrix is read here.
void Armature::updateBone(Bone& bone)
{
    const BoneData& data = *bone.data;
    Transform& local = bone.local;
    local.x = data.origin.x + bone.pose.x;
    local.y = data.origin.y + bone.pose.y;
    local.rotation = data.origin.rotation + bone.pose.rotation + bone.ikRotation;
    local.skew = data.origin.skew + bone.pose.skew;
    local.scaleX = data.origin.scaleX * bone.pose.scaleX;
    local.scaleY = data.origin.scaleY * bone.pose.scaleY;
    if (data.parent < 0) {
        bone.global = Matrix::fromTransform(local);
    } else {
        const Bone& parent = _bones[size_t(data.parent)];
        if (data.inheritTranslation && data.inheritRotation && data.inheritScale) {
            bone.global = parent.global * Matrix::fromTransform(local);
        } else {
            // Each part the bone does not inherit comes from its own pose in skeleton space.
            Transform world = local;
            // The position goes through the parent's whole matrix, so the joint still follows the
            // parent's turn and scale even when the bone does not inherit them for itself.
            if (data.inheritTranslation)
                parent.global.apply(local.x, local.y, world.x, world.y);
            if (data.inheritRotation) {
                // The angles simply add up: a parent at 30 degrees and a local 10 give 40.
                world.rotation += parent.globalTransform.rotation;
                world.skew += parent.globalTransform.skew;
            }
            if (data.inheritScale) {
                world.scaleX *= parent.globalTransform.scaleX;
                world.scaleY *= parent.globalTransform.scaleY;
            }
            bone.global = Matrix::fromTransform(world);
        }
    }
    // Children that inherit just in part read these separate values, and so does applyIk, so they
    // must be renewed with the matrix.
    bone.globalTransform = bone.global.decompose();
}

void Armature::updateWorldTransforms()
{
    // One pass is enough because parents stand before their children in the list. ikRotation is
    // cleared first, since applyIk adds to it and the turns would otherwise pile up from step to
    // step.
    for (Bone& bone : _bones) {
        bone.ikRotation = 0;
        updateBone(bone);
    }
    if (!_data->iks.empty())
        applyIk();
}

namespace {

float boneAngle(const Bone& bone) { return bone.globalTransform.rotation; }

} // namespace

// Turns the chain towards the target; each turn is added to the bone's local rotation, and the
// bones below it follow when the transforms are worked out again.
void Armature::applyIk()
{
    // Recomputes the changed bone and everything after it in the list, which covers its
    // descendants because children follow their parents.
    auto refresh = [&](size_t from) {
        for (size_t i = from; i < _bones.size(); ++i)
            updateBone(_bones[i]);
    };
    for (const IkData& ik : _data->iks) {
        Bone& bone = _bones[size_t(ik.bone)];
        const Bone& target = _bones[size_t(ik.target)];
        // The target's position is copied, so later refreshes cannot move it while this constraint
        // is being solved. Constraints run in list order, and each sees the result of those before
        // it.
        const float tx = target.global.tx, ty = target.global.ty;
        // Two-bone case, for which the bone needs a parent. The parent is turned first, so that
        // the bone's own length can reach the target from where its joint ends up.
        if (ik.chain == 1) {
            Bone& parent = _bones[size_t(bone.data->parent)];
            const float px = parent.global.tx, py = parent.global.ty;
            const float l1 = std::hypot(bone.global.tx - px, bone.global.ty - py);
            const float l2 = bone.data->length * bone.globalTransform.scaleX;
            // The lower limit keeps the division below from being by zero when the target lies on
            // the parent's joint.
            const float d = std::max(1e-4f, std::hypot(tx - px, ty - py));
            float bend = 0;
            if (l1 > 0 && l2 > 0) {
                // The law of cosines gives the angle at the parent between the target and the
                // bone's joint. With l1 = 3, l2 = 5 and d = 4 it is (9 + 16 - 25) / 24 = 0, a
                // right angle. At d = 10 the value is 1.4 and is clamped to 1, so the bend is 0
                // and the chain stretches straight towards a target out of reach.
                const float cosine = std::clamp((l1 * l1 + d * d - l2 * l2) / (2 * l1 * d), -1.f, 1.f);
                bend = std::acos(cosine) * (ik.bendPositive ? -1.f : 1.f);
            }
            const float wanted = std::atan2(ty - py, tx - px) + bend;
            // Measured from joint to joint and not taken from the parent's own rotation, because
            // the bone need not sit on the parent's axis.
            const float current = std::atan2(bone.global.ty - py, bone.global.tx - px);
            parent.ikRotation += normalizeRadians(wanted - current) * ik.weight;
            // The bone's joint has moved with its parent, and the aim below needs its new
            // position.
            refresh(size_t(bone.data->parent));
        }
        // The last part serves both cases: the bone itself turns to face the target. The weight
        // scales the turn, so at 0.5 a needed 40 degrees becomes 20.
        const float wanted = std::atan2(ty - bone.global.ty, tx - bone.global.tx);
        bone.ikRotation += normalizeRadians(wanted - boneAngle(bone)) * ik.weight;
        refresh(size_t(ik.bone));
    }
}

// Maps display space to skeleton space: the display's own offset is applied first, then the bone.
// It reads the bone's global matrix, so the transforms must have been updated.
Matrix Armature::displayMatrix(const Slot& slot, const SlotDisplay& display) const
{
    return _bones[size_t(slot.data->parent)].global * Matrix::fromTransform(display.data->transform);
}

namespace {

// The region's corners in display space (y down): left, top, right, bottom.
void regionCorners(const DisplayData& display, const TextureRegion& region, float out[4])
{
    // A trimmed region has a frame giving the size of the untrimmed picture, and the pivot is a
    // fraction of that. With a frame 100 wide, pivot 0.5, frameX -10 and a rect 60 wide, left is
    // -50 + 10 = -40 and right is 20.
    const float width = region.frameWidth > 0 ? region.frameWidth : region.rect.size.width;
    const float height = region.frameHeight > 0 ? region.frameHeight : region.rect.size.height;
    out[0] = -display.pivotX * width - region.frameX;
    out[1] = -display.pivotY * height - region.frameY;
    out[2] = out[0] + region.rect.size.width;
    out[3] = out[1] + region.rect.size.height;
}

// Texture coordinates of a point (s, t) in 0..1 over the region as it is shown.
void regionUV(const TextureRegion& region, float textureWidth, float textureHeight, float s, float t, float& u, float& v)
{
    const engine::Rect& r = region.rect;
    // The rect keeps the upright size, so the stored area is size.height wide and size.width high.
    // For a 60 by 20 picture stored at (0, 0), its top-left corner (s = 0, t = 0) is found at x =
    // 20, y = 0.
    if (region.rotated) {
        // Stored a quarter turn clockwise: the picture's left edge is the stored area's top.
        u = (r.origin.x + (1 - t) * r.size.height) / textureWidth;
        v = (r.origin.y + s * r.size.width) / textureHeight;
        return;
    }
    u = (r.origin.x + s * r.size.width) / textureWidth;
    v = (r.origin.y + t * r.size.height) / textureHeight;
}

engine::V3F_C4B_T2F vertexColor(const ColorTransform& color, bool premultiplied)
{
    engine::V3F_C4B_T2F vertex;
    const float a = std::clamp(color.alphaMultiplier, 0.f, 1.f);
    // For premultiplied textures the colour must carry the alpha too: with full red and alpha 0.5,
    // red becomes 128 instead of 255. Position and texture coordinates are left to the caller.
    const float k = premultiplied ? a : 1;
    auto channel = [](float c) { return uint8_t(std::lround(std::clamp(c, 0.f, 1.f) * 255)); };
    vertex.r = channel(color.redMultiplier * k);
    vertex.g = channel(color.greenMultiplier * k);
    vertex.b = channel(color.blueMultiplier * k);
    vertex.a = channel(a);
    return vertex;
}

// Colour offsets become the renderer's additive colour; it only adds, so offsets below zero are
// dropped.
AddedColor addedColor(const ColorTransform& color)
{
    auto channel = [](float offset) { return uint8_t(std::lround(std::clamp(offset, 0.f, 255.f))); };
    return {channel(color.redOffset), channel(color.greenOffset), channel(color.blueOffset)};
}

// Multipliers combine by product and offsets by sum: 0.5 and 0.5 give 0.25, while offsets of 20
// and 30 give 50. This is how a child armature takes on the tint of the slot that holds it.
ColorTransform multiply(const ColorTransform& a, const ColorTransform& b)
{
    return {a.alphaMultiplier * b.alphaMultiplier, a.redMultiplier * b.redMultiplier,
            a.greenMultiplier * b.greenMultiplier, a.blueMultiplier * b.blueMultiplier,
            a.alphaOffset + b.alphaOffset,         a.redOffset + b.redOffset,
            a.greenOffset + b.greenOffset,         a.blueOffset + b.blueOffset};
}

} // namespace

void Armature::appendRegion(DrawList& list, const Slot& slot, const SlotDisplay& display, const Matrix& toNode,
                            const ColorTransform& tint) const
{
    // The caller has already checked that both the region and the texture exist.
    engine::Texture2D* texture = display.atlas->texture();
    const TextureRegion& region = *display.region;
    float corners[4];
    regionCorners(*display.data, region, corners);
    // Read from right to left: display to bone, bone to skeleton, skeleton to node.
    const Matrix m = toNode * displayMatrix(slot, display);
    const ColorTransform color = multiply(tint, slot.color);
    const engine::V3F_C4B_T2F base = vertexColor(color, texture->hasPremultipliedAlpha());
    const float tw = float(texture->getPixelsWide()), th = float(texture->getPixelsHigh());
    engine::V3F_C4B_T2F* v = list.beginShape(texture, slot.data->blendMode, addedColor(color), 4);
    // Top-left, top-right, bottom-left, bottom-right of the picture.
    const float s[4] = {0, 1, 0, 1}, t[4] = {0, 0, 1, 1};
    // The same s and t choose both the corner and its texture coordinate, so the picture stays
    // matched to its quad, rotated storage included.
    for (int i = 0; i < 4; ++i) {
        v[i] = base;
        m.apply(corners[0] + s[i] * (corners[2] - corners[0]), corners[1] + t[i] * (corners[3] - corners[1]), v[i].x, v[i].y);
        regionUV(region, tw, th, s[i], t[i], v[i].u, v[i].v);
    }
    // The two triangles share the diagonal from the top-right to the bottom-left corner.
    list.addTriangle(0, 2, 1);
    list.addTriangle(1, 2, 3);
}

void Armature::meshVertex(const Slot& slot, const MeshData& mesh, size_t i, float& x, float& y) const
{
    // Deform offsets hold two floats for each vertex; a list of any other size, such as an empty
    // one, is ignored.
    const bool deformed = slot.deform.size() == mesh.vertexCount() * 2;
    const float dx = deformed ? slot.deform[i * 2] : 0, dy = deformed ? slot.deform[i * 2 + 1] : 0;
    if (!mesh.isWeighted()) {
        // Without weights the offset is added in the bone's space, so it turns and scales with the
        // bone.
        _bones[size_t(slot.data->parent)].global.apply(mesh.vertices[i * 2] + dx, mesh.vertices[i * 2 + 1] + dy, x, y);
        return;
    }
    // Weighted vertices follow their bones; deform offsets move them in skeleton space.
    x = dx;
    y = dy;
    // Vertex i owns the influences from influenceStart[i] up to, but not including,
    // influenceStart[i + 1], so that list needs one entry more than there are vertices. Bones that
    // put x at 0 and 40 with weights 0.25 and 0.75 give 30. The weights are not normalized here.
    for (uint32_t k = mesh.influenceStart[i]; k < mesh.influenceStart[i + 1]; ++k) {
        const VertexInfluence& influence = mesh.influences[k];
        float bx, by;
        _bones[size_t(influence.bone)].global.apply(influence.x, influence.y, bx, by);
        x += bx * influence.weight;
        y += by * influence.weight;
    }
}

void Armature::appendMesh(DrawList& list, const Slot& slot, const SlotDisplay& display, const Matrix& toNode,
                          const ColorTransform& tint) const
{
    engine::Texture2D* texture = display.atlas->texture();
    const MeshData& mesh = display.data->mesh;
    const ColorTransform color = multiply(tint, slot.color);
    const engine::V3F_C4B_T2F base = vertexColor(color, texture->hasPremultipliedAlpha());
    const float tw = float(texture->getPixelsWide()), th = float(texture->getPixelsHigh());
    engine::V3F_C4B_T2F* v = list.beginShape(texture, slot.data->blendMode, addedColor(color), mesh.vertexCount());
    for (size_t i = 0; i < mesh.vertexCount(); ++i) {
        float sx, sy;
        // The result is already in skeleton space, so just toNode remains to be applied; the
        // display's own transform plays no part for a mesh.
        meshVertex(slot, mesh, i, sx, sy);
        v[i] = base;
        toNode.apply(sx, sy, v[i].x, v[i].y);
        regionUV(*display.region, tw, th, mesh.uvs[i * 2], mesh.uvs[i * 2 + 1], v[i].u, v[i].v);
    }
    // Indices come in threes, and an incomplete group at the end is left out.
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3)
        list.addTriangle(mesh.triangles[t], mesh.triangles[t + 1], mesh.triangles[t + 2]);
}

void Armature::appendGeometry(DrawList& list, const Matrix& toNode, const ColorTransform& tint) const
{
    // Shapes enter the list in draw order. A child armature adds all of its shapes at its slot's
    // turn, so they stay between those of the neighbouring slots.
    for (const int index : _drawOrder) {
        const Slot& slot = _slots[size_t(index)];
        const SlotDisplay* display = slot.currentDisplay();
        if (!display)
            continue;
        switch (display->data->type) {
        case DisplayType::Image:
            // The region is tested first, because the atlas is set together with it by the lookup.
            if (display->region && display->atlas->texture())
                appendRegion(list, slot, *display, toNode, tint);
            break;
        case DisplayType::Mesh:
            if (display->region && display->atlas->texture())
                appendMesh(list, slot, *display, toNode, tint);
            break;
        case DisplayType::Armature:
            // The child's skeleton space takes the place of a display: its matrix and its tint are
            // the ones built up so far.
            display->child->appendGeometry(list, toNode * displayMatrix(slot, *display), multiply(tint, slot.color));
            break;
        case DisplayType::BoundingBox:
            break;
        }
    }
}

void Armature::unionDisplayBounds(const Slot& slot, const Matrix& toSkeleton, engine::Rect& bounds, bool& any) const
{
    const SlotDisplay* display = slot.currentDisplay();
    if (!display)
        return;
    auto include = [&](float x, float y) {
        const engine::Rect point(x, y, 0, 0);
        // The first point replaces the rect instead of joining it; otherwise the default rect
        // would count as part of the armature.
        bounds = any ? bounds.unionWithRect(point) : point;
        any = true;
    };
    switch (display->data->type) {
    case DisplayType::Image: {
        if (!display->region)
            return;
        float c[4];
        regionCorners(*display->data, *display->region, c);
        const Matrix m = toSkeleton * displayMatrix(slot, *display);
        // All four corners are needed, since a turned or skewed picture can have its extremes at
        // any of them.
        for (const auto& [cx, cy] : {std::pair{c[0], c[1]}, {c[2], c[1]}, {c[0], c[3]}, {c[2], c[3]}}) {
            float x, y;
            m.apply(cx, cy, x, y);
            include(x, y);
        }
        return;
    }
    case DisplayType::Mesh:
        for (size_t i = 0; i < display->data->mesh.vertexCount(); ++i) {
            float sx, sy, x, y;
            meshVertex(slot, display->data->mesh, i, sx, sy);
            toSkeleton.apply(sx, sy, x, y);
            include(x, y);
        }
        return;
    case DisplayType::Armature: {
        const Matrix m = toSkeleton * displayMatrix(slot, *display);
        // The child continues with the same bounds and flag, so its points join those already
        // collected. All its slots are visited, in slot order, as the order does not matter for a
        // union.
        for (const Slot& childSlot : display->child->_slots)
            display->child->unionDisplayBounds(childSlot, m, bounds, any);
        return;
    }
    case DisplayType::BoundingBox:
        return;
    }
}

// Measured in skeleton space from the current pose. If nothing is shown that has an extent, the
// default rect comes back.
engine::Rect Armature::getBounds() const
{
    engine::Rect bounds;
    bool any = false;
    for (const Slot& slot : _slots)
        unionDisplayBounds(slot, Matrix{}, bounds, any);
    return bounds;
}

bool Armature::getBoundingBoxPolygon(const Slot& slot, std::vector<float>& outline) const
{
    const SlotDisplay* display = slot.currentDisplay();
    if (!display || display->data->type != DisplayType::BoundingBox)
        return false;
    const BoundingBoxData& box = display->data->boundingBox;
    const Matrix m = displayMatrix(slot, *display);
    // Cleared just after the checks, so on a false result the outline still holds its former
    // content. The points are stored as flat x, y pairs in skeleton space.
    outline.clear();
    auto add = [&](float x, float y) {
        float wx, wy;
        m.apply(x, y, wx, wy);
        outline.push_back(wx);
        outline.push_back(wy);
    };
    switch (box.shape) {
    case BoundingBoxShape::Rectangle:
        add(-box.width / 2, -box.height / 2);
        add(box.width / 2, -box.height / 2);
        add(box.width / 2, box.height / 2);
        add(-box.width / 2, box.height / 2);
        break;
    case BoundingBoxShape::Ellipse:
        // The ellipse is approximated by 24 points, 15 degrees apart; hit tests work on this
        // polygon and not on the exact curve.
        for (int i = 0; i < 24; ++i) {
            const float a = float(i) * 2 * kPi / 24;
            add(std::cos(a) * box.width / 2, std::sin(a) * box.height / 2);
        }
        break;
    case BoundingBoxShape::Polygon:
        for (size_t i = 0; i + 1 < box.vertices.size(); i += 2)
            add(box.vertices[i], box.vertices[i + 1]);
        break;
    }
    return true;
}

namespace {

bool polygonContains(const std::vector<float>& p, float x, float y)
{
    // Counts the edges that a ray to the right of the point crosses; an odd number means inside.
    // For a square from 0 to 10 and the point (5, 5), just the edge at x = 10 counts, so the point
    // is inside.
    bool inside = false;
    const size_t n = p.size() / 2;
    // With no points the loop does not run, so the wrapped value of n - 1 is not used as an index.
    // An edge is divided by its height only if its ends lie on different sides of y, so the
    // divisor is not zero.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = p[i * 2], yi = p[i * 2 + 1], xj = p[j * 2], yj = p[j * 2 + 1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

bool segmentsCross(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy)
{
    auto side = [](float px, float py, float qx, float qy, float rx, float ry) {
        // The sign tells on which side of the line from p to q the point r lies.
        return (qx - px) * (ry - py) - (qy - py) * (rx - px);
    };
    const float d1 = side(cx, cy, dx, dy, ax, ay), d2 = side(cx, cy, dx, dy, bx, by);
    const float d3 = side(ax, ay, bx, by, cx, cy), d4 = side(ax, ay, bx, by, dx, dy);
    // Each segment must have its ends on different sides of the other. For (0, 0)-(10, 10) and (0,
    // 10)-(10, 0), d1 is -100 and d2 is 100, and the second pair differs as well, so they cross.
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

} // namespace

// Takes skeleton coordinates and returns the first match in draw order, or null. Just this
// armature's own slots are tested, not those of its children. The name belongs to the skeleton
// data, so the pointer is good while that data lives.
const std::string* Armature::containsPoint(float x, float y) const
{
    std::vector<float> outline;
    for (const int index : _drawOrder) {
        const Slot& slot = _slots[size_t(index)];
        if (getBoundingBoxPolygon(slot, outline) && polygonContains(outline, x, y))
            return &slot.data->name;
    }
    return nullptr;
}

const std::string* Armature::intersectsSegment(float x0, float y0, float x1, float y1) const
{
    std::vector<float> outline;
    for (const int index : _drawOrder) {
        const Slot& slot = _slots[size_t(index)];
        if (!getBoundingBoxPolygon(slot, outline))
            continue;
        // A segment lying wholly inside the outline crosses no edge, so its ends are tested first.
        if (polygonContains(outline, x0, y0) || polygonContains(outline, x1, y1))
            return &slot.data->name;
        const size_t n = outline.size() / 2;
        // j trails i by one and starts at the last point, so the closing edge is tested too. The
        // result is the first slot hit in draw order, not the one nearest to the start of the
        // segment.
        for (size_t i = 0, j = n - 1; i < n; j = i++)
            if (segmentsCross(x0, y0, x1, y1, outline[j * 2], outline[j * 2 + 1], outline[i * 2], outline[i * 2 + 1]))
                return &slot.data->name;
    }
    return nullptr;
}

} // namespace dragonbones
