/*
 * Maps playing time to a frame of an animation and sets it on the sprite. reset stores the range
 * and frame list, and rebuildTimeline derives the pass length, start offset and duration from
 * them. update turns progress back into seconds, which frameIndexAt resolves to a frame for show.
 * A change of range, start frame or direction needs the timeline rebuilt.
 */
#include "engine/actions/Animate.h"

#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>

namespace engine {

Animate* Animate::create(Animation* animation)
{
    return create(animation, 0, -1);
}

Animate* Animate::create(Animation* animation, int firstFrame, int lastFrame)
{
    auto* action = new Animate();
    if (!action->reset(animation, firstFrame, lastFrame)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool Animate::reset(Animation* animation, int firstFrame, int lastFrame)
{
    if (!animation || animation->getFrameCount() == 0) {
        log("<Animate> create: no animation or an animation without frames");
        return false;
    }
    if (getTarget())
        return false;
    const int count = int(animation->getFrameCount());
    if (firstFrame < 0)
        firstFrame = 0;
    if (lastFrame < 0 || lastFrame >= count)
        lastFrame = count - 1;
    // Also catches a first frame past the end: of 5 frames, 7 to -1 becomes 7 to 4 and then 0 to
    // 4.
    if (lastFrame < firstFrame)
        firstFrame = 0;
    _animation = animation;
    _frames = animation->getFrameList();
    _delayPerUnit = animation->getDelayPerUnit();
    _loops = std::max(1u, animation->getLoops());
    _first = firstFrame;
    _last = lastFrame;
    _startFrame = 0;
    _reversed = false;
    _endCallback = nullptr;
    rebuildTimeline();
    return true;
}

void Animate::setStartFrame(int frames)
{
    _startFrame = frames;
    rebuildTimeline();
}

void Animate::setReversed(bool reversed)
{
    _reversed = reversed;
    rebuildTimeline();
}

float Animate::startOf(int position) const
{
    const std::vector<float>& units = _frames->startUnits;
    // Reversed, the time before a position is the length of the range's frames after it. This
    // reads index _last + 1, so startUnits needs an entry past the final frame. With starts 0, 1,
    // 3, 6 and range 0 to 2, position 1 gives 6 - 3 = 3 units.
    const float before = _reversed ? units[size_t(_last + 1)] - units[size_t(_last - position + 1)]
                                   : units[size_t(_first + position)] - units[size_t(_first)];
    return before * _delayPerUnit;
}

void Animate::rebuildTimeline()
{
    const int count = positionCount();
    _passDuration = startOf(count - 1) + _frames->frames[size_t(indexAt(count - 1))]->getDelayUnits() * _delayPerUnit;
    // The second remainder brings negative starts into range: with 4 frames, -1 gives 3 and 5
    // gives 1.
    const int start = ((_startFrame % count) + count) % count;
    _startOffset = startOf(start);
    setDuration(_passDuration * float(_loops) - _startOffset);
}

int Animate::frameIndexAt(float seconds) const
{
    float inPass = seconds + _startOffset;
    if (_passDuration > 0) {
        inPass = std::fmod(inPass, _passDuration);
        // The end of a pass reached by summing steps is the start of the next one.
        if (inPass + ACTION_TIME_TOLERANCE >= _passDuration)
            inPass = 0;
    }
    // The last position that begins at or before the time.
    int low = 0, high = positionCount() - 1;
    while (low < high) {
        // Rounded up so that low = middle advances; rounded down, low 0 and high 1 could loop
        // forever.
        const int middle = (low + high + 1) / 2;
        if (startOf(middle) <= inPass + ACTION_TIME_TOLERANCE)
            low = middle;
        else
            high = middle - 1;
    }
    return indexAt(low);
}

void Animate::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _sprite = dynamic_cast<Sprite*>(target);
    if (!_sprite)
        log("<Animate> the target is not a sprite: no frames are shown");
    _originalFrame = _sprite && _animation->getRestoreOriginalFrame() ? _sprite->getSpriteFrame() : nullptr;
    // -1 matches no frame, so the first show sets the sprite even when a replay begins on the
    // index shown last.
    _shownIndex = -1;
    _endReported = false;
    // Shown at once, so the sprite never draws its previous picture for a frame.
    show(frameIndexAt(0));
}

void Animate::show(int frameIndex)
{
    if (frameIndex == _shownIndex)
        return;
    _shownIndex = frameIndex;
    if (_sprite)
        _sprite->setSpriteFrame(_frames->frames[size_t(frameIndex)]->getSpriteFrame());
}

void Animate::update(float progress)
{
    if (progress < 1) {
        show(frameIndexAt(progress * getDuration()));
        return;
    }
    // Looked up by position, because the time at the end of a pass would wrap to its first frame.
    show(indexAt(positionCount() - 1));
    if (_endReported)
        return;
    // Set before the call, so an update made from inside the callback doesn't report the end
    // again.
    _endReported = true;
    if (_endCallback)
        _endCallback();
}

void Animate::stop()
{
    if (_sprite && _originalFrame)
        _sprite->setSpriteFrame(_originalFrame.get());
    _sprite = nullptr;
    _originalFrame.reset();
    ActionInterval::stop();
}

Animate* Animate::clone() const
{
    // Copied field by field, because create would read frames and delay from the animation again
    // and reset the start frame, direction and callback.
    auto* copy = new Animate();
    copy->_animation = _animation;
    copy->_frames = _frames;
    copy->_delayPerUnit = _delayPerUnit;
    copy->_loops = _loops;
    copy->_first = _first;
    copy->_last = _last;
    copy->_startFrame = _startFrame;
    copy->_reversed = _reversed;
    copy->_endCallback = _endCallback;
    copy->rebuildTimeline();
    copy->autorelease();
    return copy;
}

Animate* Animate::reverse() const
{
    Animate* reversed = clone();
    reversed->setReversed(!_reversed);
    return reversed;
}

} // namespace engine
