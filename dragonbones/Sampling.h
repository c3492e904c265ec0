#pragma once
// Reading keyframed timelines at a point in time, and blending what several playing states say
// into the poses of one armature.

#include "dragonbones/SkeletonData.h"

#include <algorithm>
#include <vector>

namespace dragonbones {

class Armature;

// The last keyframe at or before `frame` (the first when `frame` lies before it).
template <typename K>
int findKeyframe(const std::vector<K>& frames, float frame)
{
    const auto it = std::upper_bound(frames.begin(), frames.end(), frame,
                                     [](float f, const K& k) { return f < float(k.position); });
    return it == frames.begin() ? 0 : int(it - frames.begin()) - 1;
}

// The share 0..1 of the way to the next keyframe after `progress` of its time.
float easedProgress(const Tween& tween, const std::vector<float>& curves, float progress);

// The timeline's valuesPerFrame values at `frame`.
void sampleTimeline(const ValueTimeline& timeline, float frame, float* out);

// Sums the weighted poses of the playing states; bones, slots and timelines without a say keep
// their rest pose and their file values.
class PoseBlender {
public:
    void begin(Armature& armature);
    void add(const AnimationData& animation, float frame, float weight);
    void finish(Armature& armature);

private:
    Armature* _armature = nullptr;
    std::vector<float> _colorWeight;
    std::vector<ColorTransform> _color;
    std::vector<float> _displayWeight;
    std::vector<int> _display;
    std::vector<float> _deformWeight;
    std::vector<float> _scratch;
    float _zOrderWeight = 0;
    const std::vector<int>* _zOrder = nullptr;
};

} // namespace dragonbones
