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
    if (!animation || animation->getFrameCount() == 0) {
        log("<Animate> create: no animation or an animation without frames");
        return nullptr;
    }
    const int count = int(animation->getFrameCount());
    if (firstFrame < 0)
        firstFrame = 0;
    if (lastFrame < 0 || lastFrame >= count)
        lastFrame = count - 1;
    if (lastFrame < firstFrame)
        firstFrame = 0;
    auto* action = new Animate();
    action->_animation = animation;
    action->_frames = animation->getFrames();
    action->_delayPerUnit = animation->getDelayPerUnit();
    action->_loops = std::max(1u, animation->getLoops());
    action->_first = firstFrame;
    action->_last = lastFrame;
    action->rebuildTimeline();
    action->autorelease();
    return action;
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

void Animate::rebuildTimeline()
{
    _order.clear();
    _starts.clear();
    float time = 0;
    for (int i = 0; i <= _last - _first; ++i) {
        const int index = _reversed ? _last - i : _first + i;
        _order.push_back(index);
        _starts.push_back(time);
        time += _frames[size_t(index)]->getDelayUnits() * _delayPerUnit;
    }
    _passDuration = time;
    const int count = int(_order.size());
    const int start = ((_startFrame % count) + count) % count;
    _startOffset = _starts[size_t(start)];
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
    const auto next = std::upper_bound(_starts.begin(), _starts.end(), inPass + ACTION_TIME_TOLERANCE);
    const size_t position = size_t(std::max<ptrdiff_t>(0, next - _starts.begin() - 1));
    return _order[position];
}

void Animate::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _sprite = dynamic_cast<Sprite*>(target);
    if (!_sprite)
        log("<Animate> the target is not a sprite: no frames are shown");
    _originalFrame = _sprite && _animation->getRestoreOriginalFrame() ? _sprite->getSpriteFrame() : nullptr;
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
        _sprite->setSpriteFrame(_frames[size_t(frameIndex)]->getSpriteFrame());
}

void Animate::update(float progress)
{
    if (progress < 1) {
        show(frameIndexAt(progress * getDuration()));
        return;
    }
    show(_order.back());
    if (_endReported)
        return;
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
