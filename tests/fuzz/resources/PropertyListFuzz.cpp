// Property lists and the sprite-sheet reader on arbitrary bytes: no crash, no read past the input.

#include "engine/base/Log.h"
#include "engine/resources/PropertyList.h"
#include "engine/resources/SpriteSheet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (engine::setLogSink([](std::string_view) {}), true);
    (void)quiet;
    engine::Value root;
    std::string error;
    if (engine::parsePropertyList(data, size, root, error)) {
        (void)engine::readSpriteSheetFrames(root.asValueMap(), error);
        (void)engine::spriteSheetTextureName(root.asValueMap());
    }
    (void)engine::rectFromString(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
