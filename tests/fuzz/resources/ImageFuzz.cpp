// Picture decoding (PNG, JPEG, PVR, .pvr.ccz, found by content) on arbitrary bytes.

#include "engine/base/Log.h"
#include "engine/resources/Image.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (engine::setLogSink([](std::string_view) {}), true);
    (void)quiet;
    engine::Image image;
    if (image.initWithImageData(data, size) && image.getData().size() < size_t(image.getWidth()) * image.getHeight())
        __builtin_trap();
    return 0;
}
