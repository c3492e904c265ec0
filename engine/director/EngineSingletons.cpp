#include "engine/director/EngineSingletons.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/LoaderPool.h"
#include "engine/director/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/resources/AnimationCache.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"

namespace engine {

namespace {

// Shut-down order, top first. To add a singleton, put its line where it must end: after what
// still uses it, before what it uses. Whatever holds GL objects ends before the director, which
// ends the GL program and font caches and then lets the view (and its context) go.
const SingletonEntry kEngineSingletons[] = {
    {"AudioEngine", nullptr, [] { AudioEngine::end(); }},
    {"HttpClient", nullptr, [] { HttpClient::destroyInstance(); }},
    {"AnimationCache", nullptr, [] { AnimationCache::destroyInstance(); }},
    {"SpriteFrameCache", nullptr, [] { SpriteFrameCache::destroyInstance(); }},
    {"TextureCache", nullptr, [] { TextureCache::destroyInstance(); }},
    // After everything that loads through it; its threads read through the file utilities.
    {"LoaderPool", nullptr, [] { LoaderPool::destroyInstance(); }},
    {"Director", [] { Director::getInstance(); }, [] { Director::destroyInstance(); }},
    {"FileUtils", [] { FileUtils::getInstance(); }, [] { FileUtils::destroyInstance(); }},
};

} // namespace

std::span<const SingletonEntry> engineSingletons() { return kEngineSingletons; }

void shutDownEngine() { shutDownSingletons(kEngineSingletons); }

} // namespace engine
