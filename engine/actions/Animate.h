#pragma once
// Plays a frame animation on a sprite: a range of its frames, from a start frame, forwards or
// reversed, its loop count times, with an optional call when a play ends and, when the animation
// asks for it, the sprite's original frame back when the action stops.

#include "engine/actions/ActionInterval.h"
#include "engine/resources/Animation.h"

#include <functional>
#include <memory>

namespace engine {

class Sprite;

class Animate : public ActionInterval {
public:
    // Every frame of the animation. Null, with a log line, for a null or empty animation.
    static Animate* create(Animation* animation);
    // Frames first..last (0-based, inclusive). A negative first counts as 0, a negative or too
    // large last as the final frame, and a last below first restarts the range from frame 0.
    static Animate* create(Animation* animation, int firstFrame, int lastFrame);

    // Makes a stopped action what create(animation, firstFrame, lastFrame) would make, so an owner
    // that replays animations can keep one action. False, and nothing changes, for an animation
    // create() refuses or an action that runs.
    bool reset(Animation* animation, int firstFrame, int lastFrame);
    // The frame timing is taken from the animation when the action is created.
    Animation* getAnimation() const { return _animation.get(); }
    int getFirstFrame() const { return _first; }
    int getLastFrame() const { return _last; }

    // Plays begin `frames` frames into the range, counted in playing order and wrapping around
    // it; the skipped frames' time is not played (the duration shrinks by it).
    void setStartFrame(int frames);
    int getStartFrame() const { return _startFrame; }
    // Plays the range from its last frame to its first.
    void setReversed(bool reversed);
    bool isReversed() const { return _reversed; }
    // Called each time a play reaches its end.
    void setEndCallback(std::function<void()> callback) { _endCallback = std::move(callback); }

    // The animation's index of the frame shown now (the start frame from the moment it starts).
    int getCurrentFrameIndex() const { return _shownIndex; }

    void startWithTarget(Node* target) override;
    void update(float progress) override;
    void stop() override;
    Animate* clone() const override;
    // The same range played the other way.
    Animate* reverse() const override;

private:
    Animate() = default;
    void rebuildTimeline();
    // The animation's index of the frame at this place in playing order, and when it begins.
    int indexAt(int position) const { return _reversed ? _last - position : _first + position; }
    float startOf(int position) const;
    int positionCount() const { return _last - _first + 1; }
    // The animation's frame index shown at this many seconds into the play.
    int frameIndexAt(float seconds) const;
    void show(int frameIndex);

    RefPtr<Animation> _animation;
    // The animation's frames as they were when the action was made (shared, never copied).
    std::shared_ptr<const Animation::FrameList> _frames;
    float _delayPerUnit = 0;
    unsigned _loops = 1;
    int _first = 0;
    int _last = 0;
    int _startFrame = 0;
    bool _reversed = false;
    std::function<void()> _endCallback;

    float _passDuration = 0;
    // Where in the first pass a play begins (the start frame's time).
    float _startOffset = 0;

    Sprite* _sprite = nullptr;
    RefPtr<SpriteFrame> _originalFrame;
    int _shownIndex = -1;
    bool _endReported = false;
};

} // namespace engine
