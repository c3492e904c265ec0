#pragma once
// The process-wide frame animations by name, added by code or from animation property lists.

#include "engine/base/Ref.h"
#include "engine/resources/Animation.h"
#include "engine/resources/Value.h"

#include <string>
#include <unordered_map>

namespace engine {

class AnimationCache {
public:
    static AnimationCache& getInstance();
    static void destroyInstance();

    // The cache retains the animation; a name already used is replaced.
    void addAnimation(Animation* animation, const std::string& name);
    Animation* getAnimation(const std::string& name) const;
    // True when an animation of that name existed.
    bool removeAnimation(const std::string& name);
    size_t getAnimationCount() const { return _animations.size(); }

    // An animation list: "animations" (name -> frames and timing, format 1 or 2 as its
    // "properties" say) whose frames come from the sprite sheets listed in "properties". False,
    // with one log line, when the list is unreadable or has no animations.
    bool addAnimationsWithFile(const std::string& plist);
    bool addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist);

private:
    AnimationCache() = default;
    Animation* animationOfFormat1(const std::string& name, const ValueMap& description, const std::string& plist);
    Animation* animationOfFormat2(const std::string& name, const ValueMap& description, const std::string& plist);

    std::unordered_map<std::string, RefPtr<Animation>> _animations;
};

} // namespace engine
