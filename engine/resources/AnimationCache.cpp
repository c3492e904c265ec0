/*
 * Turns animation property lists into Animation objects and keeps them by name. A list passes from
 * the file reader to the dictionary reader, which loads the sprite sheets first and then hands
 * each description to the builder for its format. The builders look frames up in the
 * SpriteFrameCache, count those they can't find and return null when none is left. Nothing here
 * takes a lock, so the cache belongs to one thread.
 */
#include "engine/resources/AnimationCache.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"

#include <algorithm>

namespace engine {

namespace {

AnimationCache* g_animationCache = nullptr;

void reportMissingFrames(const std::string& name, const std::string& plist, size_t missing)
{
    if (missing > 0)
        log("<AnimationCache> animation %s of %s: %zu frames not found", name.c_str(), plist.c_str(), missing);
}

} // namespace

AnimationCache& AnimationCache::getInstance()
{
    if (!g_animationCache)
        g_animationCache = new AnimationCache();
    return *g_animationCache;
}

void AnimationCache::destroyInstance()
{
    delete g_animationCache;
    g_animationCache = nullptr;
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name)
{
    // Null is accepted because the format builders return it for an animation without frames; an
    // entry already stored under that name then stays.
    if (animation && !name.empty())
        _animations[name] = animation;
}

Animation* AnimationCache::getAnimation(const std::string& name) const
{
    // Hands out the stored object, not a copy: changes to it show for everyone who gets this name.
    // Clone it to vary the timing.
    const auto it = _animations.find(name);
    return it == _animations.end() ? nullptr : it->second.get();
}

bool AnimationCache::removeAnimation(const std::string& name) { return _animations.erase(name) > 0; }

bool AnimationCache::addAnimationsWithFile(const std::string& plist)
{
    const ValueMap dictionary = FileUtils::getInstance().getValueMapFromFile(plist);
    // FileUtils has already logged an unreadable list, so an empty dictionary stops here without a
    // second message.
    return !dictionary.empty() && addAnimationsWithDictionary(dictionary, plist);
}

bool AnimationCache::addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist)
{
    const Value& animations = valueAt(dictionary, "animations");
    if (animations.getType() != Value::Type::MAP) {
        log("<AnimationCache> %s holds no animations", plist.c_str());
        return false;
    }
    const ValueMap& properties = valueAt(dictionary, "properties").asValueMap();
    // Must come before the loop over the animations, since the builders find frames only in sheets
    // that are already loaded.
    for (const Value& sheet : valueAt(properties, "spritesheets").asValueVector())
        SpriteFrameCache::getInstance().addSpriteFramesWithFile(sheet.asString());
    // A list without a format counts as format 1; 2 and anything higher are read as format 2.
    const int format = valueAt(properties, "format").isNull() ? 1 : valueAt(properties, "format").asInt();
    for (const auto& [name, description] : animations.asValueMap()) {
        Animation* animation = format >= 2 ? animationOfFormat2(name, description.asValueMap(), plist)
                                           : animationOfFormat1(name, description.asValueMap(), plist);
        addAnimation(animation, name);
    }
    // True means the list was read, even if some of its animations were dropped for lack of
    // frames.
    return true;
}

Animation* AnimationCache::animationOfFormat1(const std::string& name, const ValueMap& description,
                                              const std::string& plist)
{
    std::vector<SpriteFrame*> frames;
    size_t missing = 0;
    for (const Value& frameName : valueAt(description, "frames").asValueVector()) {
        if (SpriteFrame* frame = SpriteFrameCache::getInstance().getSpriteFrameByName(frameName.asString()))
            frames.push_back(frame);
        else
            ++missing;
    }
    reportMissingFrames(name, plist, missing);
    if (frames.empty())
        return nullptr;
    // Each frame lasts one unit, so 8 frames with a delay of 0.1 run 0.8 seconds. Loops stay at 1.
    return Animation::createWithSpriteFrames(frames, valueAt(description, "delay").asFloat());
}

Animation* AnimationCache::animationOfFormat2(const std::string& name, const ValueMap& description,
                                              const std::string& plist)
{
    std::vector<AnimationFrame*> frames;
    size_t missing = 0;
    for (const Value& entry : valueAt(description, "frames").asValueVector()) {
        const ValueMap& e = entry.asValueMap();
        SpriteFrame* frame = SpriteFrameCache::getInstance().getSpriteFrameByName(valueAt(e, "spriteframe").asString());
        if (!frame) {
            ++missing;
            continue;
        }
        const Value& units = valueAt(e, "delayUnits");
        // A missing delayUnits counts as one unit, while a written 0 is kept as 0.
        frames.push_back(AnimationFrame::create(frame, units.isNull() ? 1.f : units.asFloat(),
                                                valueAt(e, "notification").asValueMap()));
    }
    reportMissingFrames(name, plist, missing);
    if (frames.empty())
        return nullptr;
    const Value& loops = valueAt(description, "loops");
    // Clamped before the cast: -1 becomes 0 instead of wrapping round to the largest unsigned
    // value.
    const unsigned loopCount = loops.isNull() ? 1u : unsigned(std::max(0, loops.asInt()));
    Animation* animation = Animation::create(frames, valueAt(description, "delayPerUnit").asFloat(), loopCount);
    animation->setRestoreOriginalFrame(valueAt(description, "restoreOriginalFrame").asBool());
    return animation;
}

} // namespace engine
