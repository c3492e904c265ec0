/*
 * Runs the animations of one armature as a list of states, each with its own time, loop count and
 * fade. fadeIn appends a state and marks older ones to fade out; advanceTime then moves fades and
 * times on, queues events on the armature and drops states that have faded to nothing. applyPoses
 * is a separate step that reads the resulting times and weights and blends them into the bones and
 * slots, so it belongs after advanceTime. The list stays in start order, and a serial counter
 * tells which state is the most recent.
 */
#include "dragonbones/Animation.h"

#include "dragonbones/Armature.h"
#include "dragonbones/Sampling.h"

#include <algorithm>
#include <cmath>

namespace dragonbones {

AnimationState* Animation::fadeIn(const std::string& name, float fadeInTime, float duration, int playTimes, int layer,
                                  const std::string& group, FadeOutMode fadeOutMode, bool pauseFading)
{
    const AnimationData* data = _armature.data().findAnimation(name);
    // An unknown name leaves the running states untouched.
    if (!data)
        return nullptr;
    const float fade = fadeInTime < 0 ? data->fadeInTime : fadeInTime;
    for (AnimationState& state : _states) {
        const bool sameLayer = state._layer == layer, sameGroup = state._group == group;
        const bool fadesOut = fadeOutMode == FadeOutMode::All ||
                              (fadeOutMode == FadeOutMode::SameLayer && sameLayer) ||
                              (fadeOutMode == FadeOutMode::SameGroup && sameGroup) ||
                              (fadeOutMode == FadeOutMode::SameLayerAndGroup && sameLayer && sameGroup);
        if (!fadesOut || state.isFadingOut())
            continue;
        // States already on their way out were skipped above and keep their own fade time. The
        // fade runs down from its present value: a state only half faded in, given a fade time of
        // 1 s, is gone after 0.5 s.
        state._fadeDirection = -1;
        state._fadeDuration = fade;
        state._pauseWhileFading = pauseFading;
        // With no fade time the state drops to 0 here and is removed just below, without a
        // FadeOutComplete event.
        if (fade <= 0)
            state._fade = 0;
    }
    removeFadedOut();

    AnimationState state;
    state._data = data;
    state._layer = layer;
    state._group = group;
    state._playTimes = playTimes < 0 ? data->playTimes : playTimes;
    const float seconds = data->durationSeconds();
    // A requested duration becomes a time scale: a 2 s animation asked to last 0.5 s runs at 2 /
    // 0.5 = 4. An animation of zero length keeps its own scale.
    state._timeScale = duration > 0 && seconds > 0 ? seconds / duration : data->timeScale;
    state._pauseWhileFading = pauseFading;
    // Without a fade time the defaults stand, fade 1 and direction 0, so the state counts in full
    // at once and raises no FadeInComplete.
    if (fade > 0) {
        state._fade = 0;
        state._fadeDirection = 1;
        state._fadeDuration = fade;
    }
    // -1 is no keyframe's index, so the first keyframe found on each slot timeline counts as a
    // change.
    state._displayKeyframe.assign(data->slots.size(), -1);
    state._serial = ++_serial;
    _states.push_back(std::move(state));
    _stopped = false;
    return &_states.back();
}

AnimationState* Animation::play(const std::string& name, int playTimes)
{
    if (!hasAnimation(name))
        return nullptr;
    // The name was checked first, so a wrong one does not clear the running states. A name taken
    // from getLastAnimationName survives the clearing, because it refers to the animation data and
    // not to a state.
    _states.clear();
    return fadeIn(name, 0, -1, playTimes, 0, "", FadeOutMode::All);
}

void Animation::play()
{
    // The test for an empty list further down is needed because all_of is also true of no states,
    // as when the armature has no animations.
    const ArmatureData& data = _armature.data();
    if (_states.empty() && !data.animations.empty())
        play(data.defaultAnimation.empty() ? data.animations.front().name : data.defaultAnimation);
    // Played to its end: from the start again.
    if (std::all_of(_states.begin(), _states.end(), [](const AnimationState& s) { return s.isCompleted(); }) &&
        !_states.empty())
        play(getLastAnimationName(), getLastAnimationState()->getPlayTimes());
    // Lifts pauses set on single states; the flag below lifts the pause of the whole animation.
    for (AnimationState& state : _states)
        state.play();
    _stopped = false;
}

// The states' own pause flags are left alone. advanceTime returns at once while this is set, so
// fades and events halt as well.
void Animation::stop() { _stopped = true; }

bool Animation::isPlaying() const
{
    return !_stopped && std::any_of(_states.begin(), _states.end(), [](const AnimationState& s) { return s.isPlaying(); });
}

AnimationState* Animation::getState(const std::string& name)
{
    // New states are appended, so searching from the back finds the latest one of that name, even
    // if it is fading out.
    for (auto it = _states.rbegin(); it != _states.rend(); ++it)
        if (it->getName() == name)
            return &*it;
    return nullptr;
}

const AnimationState* Animation::getLastAnimationState() const
{
    const AnimationState* last = nullptr;
    for (const AnimationState& state : _states)
        if (!last || state._serial > last->_serial)
            last = &state;
    return last;
}

const std::string& Animation::getLastAnimationName() const
{
    static const std::string none;
    const AnimationState* last = getLastAnimationState();
    return last ? last->getName() : none;
}

bool Animation::hasAnimation(const std::string& name) const { return _armature.data().findAnimation(name) != nullptr; }

void Animation::advanceTime(float dt)
{
    // Written as !(dt >= 0), the test turns away NaN along with negative steps.
    if (_stopped || !(dt >= 0) || !std::isfinite(dt))
        return;
    dt *= _timeScale;
    for (size_t i = 0; i < _states.size(); ++i) {
        AnimationState& state = _states[i];
        // _serial keeps the number of the last state started, so once that state has been dropped,
        // none of the others counts as last.
        const bool isLast = state._serial == _serial;
        // The fade goes first, so a state held still by pauseFading starts to move in the same
        // step that ends its fade-in. Faded-out states are removed after the loop, which keeps the
        // indices valid.
        advanceFade(state, dt, isLast);
        advanceState(state, dt, isLast);
    }
    removeFadedOut();
}

void Animation::advanceFade(AnimationState& state, float dt, bool isLast)
{
    if (state._fadeDirection == 0)
        return;
    // The share of a full fade that this step covers: 0.05 s of a 0.2 s fade is 0.25.
    const float step = state._fadeDuration > 0 ? dt / state._fadeDuration : 1;
    if (state._fadeDirection > 0) {
        state._fade = std::min(1.f, state._fade + step);
        if (state._fade >= 1) {
            state._fadeDirection = 0;
            emit(EventType::FadeInComplete, state, isLast);
        }
    } else if (state._fade > 0) {
        state._fade = std::max(0.f, state._fade - step);
        if (state._fade <= 0)
            emit(EventType::FadeOutComplete, state, isLast);
    }
}

void Animation::advanceState(AnimationState& state, float dt, bool isLast)
{
    if (state._paused || state._completed || (state._pauseWhileFading && state._fadeDirection != 0))
        return;
    const AnimationData& data = *state._data;
    const float total = float(data.duration);
    // Events at frame 0 need this call with includeFrom set, because the ranges used later leave
    // out their first frame.
    if (!state._started) {
        state._started = true;
        emit(EventType::Start, state, isLast);
        fireFrameEvents(state, 0, 0, true, isLast);
        applyDisplayKeyframes(state, 0);
    }
    // With no length there is no loop to run through. A state with a play count completes at once;
    // one that plays endlessly (0) stays as it is.
    if (data.duration == 0) {
        if (state._playTimes > 0) {
            state._completed = true;
            state._loopsDone = state._playTimes;
            emit(EventType::Complete, state, isLast);
        }
        return;
    }
    float frame = state._time * data.frameRate;
    float advance = dt * state._timeScale * data.frameRate;
    // Whole loops beyond the next one are skipped at once: a huge step costs no more than a loop.
    if (advance > 2 * total) {
        // With total 10 and advance 57, floor(5.7) - 1 = 4 laps are skipped and 17 frames are left
        // for the loop below. With a play count of 3 and none done, laps is cut to 2, so the third
        // play still ends there and raises Complete. Skipped laps raise no events.
        double laps = std::floor(double(advance) / total) - 1;
        if (state._playTimes > 0)
            laps = std::min(laps, double(state._playTimes - state._loopsDone - 1));
        if (laps > 0) {
            // The cap keeps the count within the range of int during endless play.
            state._loopsDone = int(std::min(double(state._loopsDone) + laps, 1e9));
            advance = state._playTimes > 0 ? float(double(advance) - laps * total)
                                           : total + float(std::fmod(double(advance), double(total)));
        }
    }
    // Going 5 frames on from frame 8 of 10 fires the events after 8 up to and including 10, then
    // those at 0, then those after 0 up to 3. Landing exactly on the end finishes the loop, since
    // the comparison is strict.
    while (advance > 0) {
        const float remaining = total - frame;
        if (advance < remaining) {
            fireFrameEvents(state, frame, frame + advance, false, isLast);
            frame += advance;
            break;
        }
        fireFrameEvents(state, frame, total, false, isLast);
        advance -= remaining;
        ++state._loopsDone;
        if (state._playTimes > 0 && state._loopsDone >= state._playTimes) {
            frame = total;
            state._completed = true;
            applyDisplayKeyframes(state, frame);
            emit(EventType::Complete, state, isLast);
            break;
        }
        emit(EventType::LoopComplete, state, isLast);
        frame = 0;
        fireFrameEvents(state, 0, 0, true, isLast);
    }
    state._time = frame / data.frameRate;
    applyDisplayKeyframes(state, frame);
}

void Animation::fireFrameEvents(const AnimationState& state, float fromFrame, float toFrame, bool includeFrom, bool isLast)
{
    // Relies on the events being sorted by position: the first one past toFrame ends the search.
    for (const EventKeyframe& keyframe : state._data->events) {
        const float at = float(keyframe.position);
        if (at > toFrame)
            break;
        if (at < fromFrame || (at == fromFrame && !includeFrom))
            continue;
        for (const EventData& event : keyframe.events)
            emit(event.kind == EventKind::Sound ? EventType::Sound : EventType::Frame, state, isLast, &event);
    }
}

// A child armature's animation starts when the keyframe that names it is reached.
void Animation::applyDisplayKeyframes(AnimationState& state, float frame)
{
    const AnimationData& data = *state._data;
    for (size_t i = 0; i < data.slots.size(); ++i) {
        const SlotTimeline& timeline = data.slots[i];
        if (timeline.display.empty())
            continue;
        // Just a change of keyframe has an effect, so a child's animation is not restarted on
        // every step while the same keyframe holds.
        const int k = findKeyframe(timeline.display, frame);
        if (k == state._displayKeyframe[i])
            continue;
        state._displayKeyframe[i] = k;
        const DisplayKeyframe& keyframe = timeline.display[size_t(k)];
        if (keyframe.playAnimation.empty())
            continue;
        Slot& slot = _armature.slots()[size_t(timeline.slot)];
        // A keyframe with a negative display index means whatever the slot is showing now.
        const int shown = keyframe.displayIndex >= 0 ? keyframe.displayIndex : slot.displayIndex;
        if (shown >= 0 && size_t(shown) < slot.displays.size() && slot.displays[size_t(shown)].child)
            slot.displays[size_t(shown)].child->getAnimation().play(keyframe.playAnimation);
    }
}

void Animation::emit(EventType type, const AnimationState& state, bool isLast, const EventData* event)
{
    // The entry may be a reused one that still holds old text, so every field is written, and the
    // strings are cleared when there is no event data.
    AnimationEvent& out = _armature.pushEvent();
    out.type = type;
    out.animationName = state.getName();
    out.isLastAnimation = isLast;
    if (event) {
        out.name = event->name;
        out.bone = event->bone;
    } else {
        out.name.clear();
        out.bone.clear();
    }
}

void Animation::removeFadedOut()
{
    // The direction has to be tested too: a state that has just begun to fade in also stands at 0
    // and must stay.
    std::erase_if(_states, [](const AnimationState& s) { return s._fadeDirection < 0 && s._fade <= 0; });
}

void Animation::applyPoses()
{
    PoseBlender& blender = _armature.blender();
    blender.begin(_armature);
    // Higher layers take their weight first; lower ones share what is left.
    _order.clear();
    for (size_t i = 0; i < _states.size(); ++i)
        _order.push_back(i);
    // std::sort with the index as tie-break: the order of a stable sort without its buffer.
    std::sort(_order.begin(), _order.end(), [&](size_t a, size_t b) {
        return _states[a]._layer != _states[b]._layer ? _states[a]._layer > _states[b]._layer : a < b;
    });
    // left is the share that higher layers have not taken. If layer 1 sums to 0.75, layer 0 gets
    // 0.25 of its own weight; a sum of 1 or more leaves it nothing. Weights within one layer are
    // not scaled against each other here.
    float left = 1, layerSum = 0;
    int layer = _order.empty() ? 0 : _states[_order.front()]._layer;
    for (const size_t index : _order) {
        const AnimationState& state = _states[index];
        if (state._layer != layer) {
            left *= 1 - std::min(1.f, layerSum);
            layerSum = 0;
            layer = state._layer;
        }
        const float weight = stateWeight(state) * left;
        layerSum += stateWeight(state);
        if (weight <= 0)
            continue;
        // A completed state is read at exactly its last frame, free of rounding in time *
        // frameRate.
        const float frame = state._completed ? float(state._data->duration) : state._time * state._data->frameRate;
        blender.add(*state._data, frame, weight);
    }
    blender.finish(_armature);
}

} // namespace dragonbones
