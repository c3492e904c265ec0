// The skeleton and atlas readers on arbitrary bytes, as JSON and as XML: no crash, no read past
// the input, no allocation beyond what the input can justify. A skeleton that reads is built and
// every animation played, faded and measured, so the runtime holds for everything accepted.

#include "dragonbones/Armature.h"
#include "dragonbones/DataReader.h"
#include "engine/base/Log.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void play(const std::shared_ptr<dragonbones::SkeletonData>& data)
{
    for (size_t i = 0; i < data->armatures.size(); ++i) {
        auto armature = dragonbones::Armature::build(data, int(i), nullptr);
        if (!armature)
            continue;
        for (const dragonbones::AnimationData& animation : data->armatures[i].animations) {
            armature->getAnimation().fadeIn(animation.name, 0.1f, -1, -1, int(i % 2));
            for (const float dt : {0.f, 0.05f, 0.5f, 7.f})
                armature->advanceTime(dt);
        }
        (void)armature->getBounds();
        (void)armature->containsPoint(0, 0);
        (void)armature->intersectsSegment(-100, -100, 100, 100);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (engine::setLogSink([](std::string_view) {}), true);
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    for (const dragonbones::FileKind kind : {dragonbones::FileKind::Json, dragonbones::FileKind::Xml}) {
        if (auto skeleton = dragonbones::readSkeleton(text, kind, error))
            play(skeleton);
        (void)dragonbones::readTextureAtlas(text, kind, error);
    }
    return 0;
}
