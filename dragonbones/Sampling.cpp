/*
 * Turns keyframed timelines into the pose of an armature at one moment. sampleTimeline finds the
 * keyframe, eases the progress towards the next one and interpolates; PoseBlender uses it to mix
 * several playing states. The blender needs begin, then one add per state, then finish on the same
 * armature. Bone poses and deforms are summed straight into the armature, while colours, displays
 * and draw order gather in the blender until finish writes them out.
 */
#include "dragonbones/Sampling.h"

#include "dragonbones/Armature.h"

#include <cmath>

namespace dragonbones {

namespace {

float cubic(float a, float b, float c, float d, float t)
{
    const float u = 1 - t;
    return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
}

// The curve runs (0, 0), two control points, an anchor, two control points, ... (1, 1).
float curveValue(const float* points, uint32_t count, float x)
{
    // count is in floats, two to a point. Four floats are two control points and one segment; ten
    // are five points and two segments, the middle point being the anchor. With no floats there is
    // no segment, and x comes back unchanged.
    const uint32_t segments = (count / 2 + 1) / 3;
    auto point = [&](uint32_t i, float& px, float& py) {
        if (i == 0) {
            px = py = 0;
        } else if (i == segments * 3) {
            px = py = 1;
        } else {
            px = points[(i - 1) * 2];
            py = points[(i - 1) * 2 + 1];
        }
    };
    for (uint32_t s = 0; s < segments; ++s) {
        float x0, y0, x1, y1, x2, y2, x3, y3;
        point(s * 3, x0, y0);
        point(s * 3 + 1, x1, y1);
        point(s * 3 + 2, x2, y2);
        point(s * 3 + 3, x3, y3);
        // The last segment takes whatever is left, so no x beyond its end goes unanswered.
        if (x > x3 && s + 1 < segments)
            continue;
        float lo = 0, hi = 1;
        // x is known but the curve parameter is not, so it is found by halving, which relies on x
        // rising along the segment. After 24 steps the range is 2^-24 wide.
        for (int i = 0; i < 24; ++i) {
            const float mid = (lo + hi) / 2;
            (cubic(x0, x1, x2, x3, mid) < x ? lo : hi) = mid;
        }
        return cubic(y0, y1, y2, y3, (lo + hi) / 2);
    }
    return x;
}

} // namespace

float easedProgress(const Tween& tween, const std::vector<float>& curves, float p)
{
    switch (tween.kind) {
    case Tween::Kind::None:
        return 0;
    case Tween::Kind::Linear:
        return p;
    case Tween::Kind::Curve:
        return curveValue(curves.data() + tween.curveStart, tween.curveCount, p);
    case Tween::Kind::Easing:
        break;
    }
    const float e = tween.easing;
    // Below 0 the result leans towards p squared, a slow start: at -1, halfway gives 0.25.
    if (e < 0)
        return p + (p * p - p) * -e;
    // From 0 to 1 it leans towards a quick start: at 1, halfway gives 0.75.
    if (e <= 1)
        return p + ((1 - (1 - p) * (1 - p)) - p) * e;
    // Above 1 it leans towards slow at both ends, fully so at 2, where 0.25 gives 0.125.
    const float inOut = p < 0.5f ? 2 * p * p : 1 - 2 * (1 - p) * (1 - p);
    return p + (inOut - p) * (e - 1);
}

void sampleTimeline(const ValueTimeline& timeline, float frame, float* out)
{
    const size_t n = size_t(timeline.valuesPerFrame);
    const size_t k = size_t(findKeyframe(timeline.frames, frame));
    const Keyframe& key = timeline.frames[k];
    const float* from = timeline.values.data() + k * n;
    // The last keyframe has no successor to read, and a duration of zero would be divided by
    // below.
    if (key.tween.kind == Tween::Kind::None || key.duration <= 0 || k + 1 >= timeline.frames.size()) {
        std::copy(from, from + n, out);
        return;
    }
    // For a keyframe at 10 lasting 20, frame 15 gives 0.25. A frame before the first keyframe
    // comes out negative, and the clamp holds it at the first values.
    const float p = std::clamp((frame - float(key.position)) / float(key.duration), 0.f, 1.f);
    const float eased = easedProgress(key.tween, timeline.curves, p);
    const float* to = from + n;
    for (size_t i = 0; i < n; ++i)
        out[i] = from[i] + (to[i] - from[i]) * eased;
}

void PoseBlender::begin(Armature& armature)
{
    _armature = &armature;
    for (Bone& bone : armature.bones())
        bone.pose = Transform{};
    const size_t slots = armature.slots().size();
    _colorWeight.assign(slots, 0);
    // Zeros even for the multipliers, because add sums onto them.
    _color.assign(slots, ColorTransform{0, 0, 0, 0, 0, 0, 0, 0});
    _displayWeight.assign(slots, 0);
    _display.assign(slots, 0);
    _deformWeight.assign(slots, 0);
    for (Slot& slot : armature.slots())
        std::fill(slot.deform.begin(), slot.deform.end(), 0.f);
    _zOrderWeight = 0;
    _zOrder = nullptr;
}

void PoseBlender::add(const AnimationData& animation, float frame, float weight)
{
    Armature& armature = *_armature;
    float v[8];
    for (const BoneTimeline& timeline : animation.bones) {
        Transform& pose = armature.bones()[size_t(timeline.bone)].pose;
        if (!timeline.translate.empty()) {
            sampleTimeline(timeline.translate, frame, v);
            pose.x += v[0] * weight;
            pose.y += v[1] * weight;
        }
        if (!timeline.rotate.empty()) {
            sampleTimeline(timeline.rotate, frame, v);
            pose.rotation += v[0] * weight;
            pose.skew += v[1] * weight;
        }
        if (!timeline.scale.empty()) {
            sampleTimeline(timeline.scale, frame, v);
            // The pose starts at scale 1, so the difference from 1 is what gets weighted: a scale
            // of 2 at weight 0.5 gives 1.5.
            pose.scaleX += (v[0] - 1) * weight;
            pose.scaleY += (v[1] - 1) * weight;
        }
    }
    for (const SlotTimeline& timeline : animation.slots) {
        const size_t s = size_t(timeline.slot);
        if (!timeline.color.empty()) {
            sampleTimeline(timeline.color, frame, v);
            ColorTransform& c = _color[s];
            float* sums[8] = {&c.alphaMultiplier, &c.redMultiplier, &c.greenMultiplier, &c.blueMultiplier,
                              &c.alphaOffset,     &c.redOffset,     &c.greenOffset,     &c.blueOffset};
            for (int i = 0; i < 8; ++i)
                *sums[i] += v[i] * weight;
            _colorWeight[s] += weight;
        }
        // An index cannot be mixed, so the heaviest state decides; on equal weights the one added
        // first stays.
        if (!timeline.display.empty() && weight > _displayWeight[s]) {
            _displayWeight[s] = weight;
            _display[s] = timeline.display[size_t(findKeyframe(timeline.display, frame))].displayIndex;
        }
    }
    for (const DeformTimeline& timeline : animation.deforms) {
        Slot& slot = armature.slots()[size_t(timeline.slot)];
        const size_t n = size_t(timeline.offsets.valuesPerFrame);
        // finish may have emptied the deform, and sums of another length cannot be added to, so it
        // restarts from zeros.
        if (slot.deform.size() != n)
            slot.deform.assign(n, 0.f);
        _scratch.resize(n);
        sampleTimeline(timeline.offsets, frame, _scratch.data());
        for (size_t i = 0; i < n; ++i)
            slot.deform[i] += _scratch[i] * weight;
        _deformWeight[size_t(timeline.slot)] += weight;
    }
    if (!animation.zOrder.empty() && weight > _zOrderWeight) {
        _zOrderWeight = weight;
        // Points into the animation, which must stay alive until finish has run.
        _zOrder = &animation.zOrder[size_t(findKeyframe(animation.zOrder, frame))].order;
    }
}

void PoseBlender::finish(Armature& armature)
{
    std::vector<Slot>& slots = armature.slots();
    for (size_t s = 0; s < slots.size(); ++s) {
        Slot& slot = slots[s];
        const ColorTransform& rest = slot.data->color;
        // With a total of 2 the sums are halved; with 0.25 the slot's own colour supplies the
        // other 0.75.
        const float w = _colorWeight[s];
        if (w <= 0) {
            slot.color = rest;
        } else {
            // Where the states' weights fall short of one, the slot's own colour fills in.
            const float scale = w > 1 ? 1 / w : 1, restShare = w < 1 ? 1 - w : 0;
            const ColorTransform& c = _color[s];
            slot.color = {c.alphaMultiplier * scale + rest.alphaMultiplier * restShare,
                          c.redMultiplier * scale + rest.redMultiplier * restShare,
                          c.greenMultiplier * scale + rest.greenMultiplier * restShare,
                          c.blueMultiplier * scale + rest.blueMultiplier * restShare,
                          c.alphaOffset * scale + rest.alphaOffset * restShare,
                          c.redOffset * scale + rest.redOffset * restShare,
                          c.greenOffset * scale + rest.greenOffset * restShare,
                          c.blueOffset * scale + rest.blueOffset * restShare};
        }
        // When no state with weight has a display timeline for the slot, its index stays as it
        // was.
        if (_displayWeight[s] > 0)
            slot.displayIndex = _display[s];
        if (_deformWeight[s] <= 0)
            slot.deform.clear();
    }
    armature.setDrawOrder(_zOrderWeight > 0 && !_zOrder->empty() ? _zOrder : nullptr);
}

} // namespace dragonbones
