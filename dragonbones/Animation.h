#pragma once
// Playing animations on an armature: states with their own time, play count, time scale and
// fade, grouped in layers, blended into the bone and slot poses; events go to a queue the armature
// hands on after each step.

#include "dragonbones/SkeletonData.h"

#include <string>
#include <vector>

namespace dragonbones {

class Armature;

// The kinds of event an armature reports; the numbers travel to scripts as they are.
enum class EventType : int {
    Start = 0,
    LoopComplete = 1,
    Complete = 2,
    FadeIn = 3,
    FadeInComplete = 4,
    FadeOut = 5,
    FadeOutComplete = 6,
    Frame = 7,
    Sound = 8,
};

struct AnimationEvent {
    EventType type = EventType::Frame;
    std::string animationName;
    std::string name; // the frame event's name (empty for the others)
    std::string bone; // the bone that raised a frame event (empty when none did)
    bool isLastAnimation = false; // the state is the armature's most recently started one
};

// Which playing states a new one fades out.
enum class FadeOutMode { None, SameLayer, SameGroup, SameLayerAndGroup, All };

class AnimationState {
public:
    const AnimationData& data() const { return *_data; }
    const std::string& getName() const { return _data->name; }
    int getLayer() const { return _layer; }
    const std::string& getGroup() const { return _group; }

    // Seconds into the current loop.
    float getCurrentTime() const { return _time; }
    int getCurrentPlayTimes() const { return _loopsDone; }
    int getPlayTimes() const { return _playTimes; }
    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float scale) { _timeScale = scale; }
    float getWeight() const { return _weight; }
    void setWeight(float weight) { _weight = weight; }
    // 0..1 while fading in, 1 when in, towards 0 while fading out.
    float getFadeProgress() const { return _fade; }
    bool isFadingIn() const { return _fadeDirection > 0; }
    bool isFadingOut() const { return _fadeDirection < 0; }
    bool isCompleted() const { return _completed; }
    bool isPlaying() const { return !_completed && !_paused; }
    void play() { _paused = false; }
    void stop() { _paused = true; }

private:
    friend class Animation;

    const AnimationData* _data = nullptr;
    int _layer = 0;
    std::string _group;
    float _time = 0;       // seconds in the current loop
    int _loopsDone = 0;
    int _playTimes = 1;
    float _timeScale = 1;
    float _weight = 1;
    float _fade = 1;
    float _fadeDuration = 0;
    int _fadeDirection = 0; // 1 in, -1 out, 0 steady
    bool _pauseWhileFading = false;
    bool _started = false;
    bool _completed = false;
    bool _paused = false;
    uint64_t _serial = 0; // start order: the highest is the most recent state
    std::vector<int> _displayKeyframe; // per slot timeline: the display keyframe last applied
};

class Animation {
public:
    explicit Animation(Armature& armature) : _armature(armature) {}

    // Starts the named animation (fadeIn, duration in seconds and playTimes below 0 take the
    // animation's own settings; a duration plays the whole animation in that time). States that
    // fadeOutMode names fade out over the same time; pauseFading keeps both the fading states'
    // times still until the fade ends. Null when the armature has no such animation.
    AnimationState* fadeIn(const std::string& name, float fadeInTime = -1, float duration = -1,
                           int playTimes = -1, int layer = 0, const std::string& group = "",
                           FadeOutMode fadeOutMode = FadeOutMode::SameLayerAndGroup,
                           bool pauseFading = false);
    // States live in a vector: a pointer returned by fadeIn or play stays valid until the next
    // state starts or a faded-out state is dropped.
    // Stops everything and plays the animation from its start at once.
    AnimationState* play(const std::string& name, int playTimes = -1);
    // Resumes; with no state yet, plays the armature's default animation (else its first), and
    // when every state has played to its end, the last one from its start.
    void play();
    // Pauses every state (they stay where they are).
    void stop();
    bool isPlaying() const;

    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }
    const std::vector<AnimationState>& getStates() const { return _states; }
    AnimationState* getState(const std::string& name);
    // The most recently started state, or null.
    const AnimationState* getLastAnimationState() const;
    const std::string& getLastAnimationName() const;
    bool hasAnimation(const std::string& name) const;

    // Moves every state on by dt seconds, queueing events on the armature.
    void advanceTime(float dt);
    // Writes the blended poses into the armature's bones and slots.
    void applyPoses();

private:
    void advanceState(AnimationState& state, float dt, bool isLast);
    void advanceFade(AnimationState& state, float dt, bool isLast);
    void fireFrameEvents(const AnimationState& state, float fromFrame, float toFrame, bool includeFrom, bool isLast);
    void applyDisplayKeyframes(AnimationState& state, float frame);
    void emit(EventType type, const AnimationState& state, bool isLast, const EventData* event = nullptr);
    void removeFadedOut();
    float stateWeight(const AnimationState& state) const { return state._weight * state._fade; }

    Armature& _armature;
    std::vector<AnimationState> _states;
    uint64_t _serial = 0;
    std::vector<size_t> _order; // states by layer, reused every frame
    float _timeScale = 1;
    bool _stopped = false;
};

} // namespace dragonbones
