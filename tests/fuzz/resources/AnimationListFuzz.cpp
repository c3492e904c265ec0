// Animation property lists (both formats) over sprite frames that exist: any list builds its
// animations or is refused, without fault.

#include "../support/FuzzScratch.h"
#include "engine/resources/AnimationCache.h"
#include "engine/resources/PropertyList.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/resources/SpriteFrameCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLog();
    engine::Value root;
    std::string error;
    if (!engine::parsePropertyList(data, size, root, error) || root.getType() != engine::Value::Type::MAP)
        return 0;
    // Frames the lists may name, without textures (nothing here draws).
    engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
    for (const char* name : {"run_000.png", "run_001.png", "a.png"})
        frames.addSpriteFrame(engine::SpriteFrame::createWithTexture(nullptr, engine::Rect(0, 0, 4, 4)), name);
    engine::AnimationCache::getInstance().addAnimationsWithDictionary(root.asValueMap(), "fuzz/anims.plist");
    engine::AnimationCache::destroyInstance();
    engine::SpriteFrameCache::destroyInstance();
    engine::AutoreleasePool::getInstance().clear();
    return 0;
}
