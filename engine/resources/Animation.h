#pragma once
// A frame animation: sprite frames, each shown for a number of delay units, with the loop count
// and whether the sprite gets its original frame back at the end.

#include "engine/base/Ref.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/resources/Value.h"

#include <memory>
#include <vector>

namespace engine {

class AnimationFrame : public Ref {
public:
    // Autoreleased; the frame retains the sprite frame.
    static AnimationFrame* create(SpriteFrame* spriteFrame, float delayUnits, ValueMap userInfo = {});

    SpriteFrame* getSpriteFrame() const { return _spriteFrame.get(); }
    void setSpriteFrame(SpriteFrame* frame) { _spriteFrame = frame; }
    float getDelayUnits() const { return _delayUnits; }
    void setDelayUnits(float units) { _delayUnits = units; }
    // Sent with the frame when it is shown (for example an event name).
    const ValueMap& getUserInfo() const { return _userInfo; }
    void setUserInfo(ValueMap info) { _userInfo = std::move(info); }

private:
    AnimationFrame() = default;

    RefPtr<SpriteFrame> _spriteFrame;
    float _delayUnits = 1;
    ValueMap _userInfo;
};

class Animation : public Ref {
public:
    // The frames and the delay units before each (startUnits[i]; one more entry: the total).
    // Immutable once shared: clones and the frame actions playing the animation hold the same
    // list, and adding a frame to a shared list copies it first.
    struct FrameList {
        std::vector<RefPtr<AnimationFrame>> frames;
        std::vector<float> startUnits{0};
    };

    // All autoreleased.
    static Animation* create();
    // One delay unit per frame, `delay` seconds each.
    static Animation* createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delay = 0,
                                             unsigned loops = 1);
    static Animation* create(const std::vector<AnimationFrame*>& frames, float delayPerUnit, unsigned loops = 1);

    void addSpriteFrame(SpriteFrame* frame);
    void addFrame(AnimationFrame* frame);
    const std::vector<RefPtr<AnimationFrame>>& getFrames() const { return _frameList->frames; }
    size_t getFrameCount() const { return _frameList->frames.size(); }
    std::shared_ptr<const FrameList> getFrameList() const { return _frameList; }

    float getDelayPerUnit() const { return _delayPerUnit; }
    void setDelayPerUnit(float seconds) { _delayPerUnit = seconds; }
    float getTotalDelayUnits() const { return _frameList->startUnits.back(); }
    // Seconds for one pass: every frame's units times the delay per unit.
    float getDuration() const { return getTotalDelayUnits() * _delayPerUnit; }
    unsigned getLoops() const { return _loops; }
    void setLoops(unsigned loops) { _loops = loops; }
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }

    // Autoreleased copy sharing the frames.
    Animation* clone() const;
    // Becomes such a copy of the other animation (an owner replaying copies reuses one this way).
    void assign(const Animation& other);

private:
    Animation() = default;

    std::shared_ptr<FrameList> _frameList = std::make_shared<FrameList>();
    float _delayPerUnit = 0;
    unsigned _loops = 1;
    bool _restoreOriginalFrame = false;
};

} // namespace engine
