/*
 * Builds autoreleased animations and keeps each one's start times in step with its frames. The
 * factories put their frames through addFrame, which extends both vectors of the frame list
 * together. Clone and assign copy the list pointer and the settings, so a copy costs no work per
 * frame until one side adds to the list.
 */
#include "engine/resources/Animation.h"

namespace engine {

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, ValueMap userInfo)
{
    auto* frame = new AnimationFrame();
    frame->_spriteFrame = spriteFrame;
    frame->_delayUnits = delayUnits;
    frame->_userInfo = std::move(userInfo);
    frame->autorelease();
    return frame;
}

Animation* Animation::create()
{
    auto* animation = new Animation();
    animation->autorelease();
    return animation;
}

Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delay, unsigned loops)
{
    Animation* animation = create();
    for (SpriteFrame* frame : frames)
        animation->addSpriteFrame(frame);
    animation->_delayPerUnit = delay;
    animation->_loops = loops;
    return animation;
}

Animation* Animation::create(const std::vector<AnimationFrame*>& frames, float delayPerUnit, unsigned loops)
{
    Animation* animation = create();
    for (AnimationFrame* frame : frames)
        animation->addFrame(frame);
    animation->_delayPerUnit = delayPerUnit;
    animation->_loops = loops;
    return animation;
}

void Animation::addSpriteFrame(SpriteFrame* frame)
{
    // A null is skipped silently, so an animation can hold fewer frames than the vector it was
    // made from.
    if (frame)
        addFrame(AnimationFrame::create(frame, 1));
}

void Animation::addFrame(AnimationFrame* frame)
{
    if (!frame)
        return;
    // Main thread only, so the count is exact: nobody else holds the list, or it is copied.
    if (_frameList.use_count() > 1)
        _frameList = std::make_shared<FrameList>(*_frameList);
    _frameList->frames.emplace_back(frame);
    // The last entry is both the old total and this frame's start: delays 1, 2 and 0.5 give 0, 1,
    // 3, 3.5. The units are read only here, so set a frame's delay before adding it.
    _frameList->startUnits.push_back(_frameList->startUnits.back() + frame->getDelayUnits());
}

Animation* Animation::clone() const
{
    Animation* copy = create();
    copy->assign(*this);
    return copy;
}

void Animation::assign(const Animation& other)
{
    // Replaces the list pointer only; other holders of the previous list keep it unchanged.
    _frameList = other._frameList;
    _delayPerUnit = other._delayPerUnit;
    _loops = other._loops;
    _restoreOriginalFrame = other._restoreOriginalFrame;
}

} // namespace engine
