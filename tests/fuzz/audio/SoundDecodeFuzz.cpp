// Sound files (WAV, OGG, MP3, recognised by their content) through the engine's decoder, as
// packs, updates and other players' voice messages deliver them.

#include "../support/FuzzScratch.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/MainThread.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLog();
    static const bool ready = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        engine::markMainThread();
        return true;
    }();
    (void)ready;
    const std::string path = fuzzsupport::writeScratch("sound.bin", data, size);
    if (engine::AudioEngine::preload(path))
        engine::AudioEngine::uncache(path);
    return 0;
}
