#include "engine/audio/AudioEngine.h"

#include "engine/audio/AudioCache.h"
#include "engine/audio/MixerChannels.h"
#include "engine/base/LoaderPool.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/resources/FileUtils.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace {

struct AudioInstance {
    // As the caller named it (what the finish callback reports), and its key in the cache.
    std::string path;
    std::string cacheKey;
    Mix_Chunk* chunk = nullptr;
    int channel = -1;
    // What the caller wants now; startedLooping is how the mixer was told to play the chunk.
    bool loop = false;
    bool startedLooping = false;
    float volume = 1.0f;
    AudioEngine::FinishCallback onFinish;
    // Waiting for its file to be decoded on a loader thread: no channel yet.
    bool decoding = false;
    bool pausedWhileDecoding = false;

    bool hasChannel() const { return channel >= 0; }
};

// A chunk decoded on a loader thread on its way to the main thread; freed unless claimed (also
// when the main-thread queue is thrown away at exit).
struct DecodedChunk {
    Mix_Chunk* chunk = nullptr;
    ~DecodedChunk()
    {
        if (chunk)
            Mix_FreeChunk(chunk);
    }
};

struct AudioEngineState {
    MixerChannels channels;
    AudioCache cache;
    std::map<int, AudioInstance> instances;
    // Files being decoded, with the sounds waiting for each (main thread).
    std::map<std::string, std::vector<int>> decoding;
    std::unique_ptr<LoaderGroup> loaders = std::make_unique<LoaderGroup>();
    // Decodes finished for an earlier device (before end()) are not used.
    unsigned generation = 0;
    bool decodeOnLoaderThreads = true;
    int nextId = 1;
    int maxInstances = AudioEngine::DEFAULT_MAX_INSTANCES;
    bool deviceFailed = false;

    ~AudioEngineState() { closeDevice(); }

    void stopAll()
    {
        for (auto& [id, instance] : instances) {
            if (!instance.hasChannel())
                continue;
            channels.halt(instance.channel);
            channels.release(instance.channel);
        }
        instances.clear();
    }

    // Decodes in the device's format finish first; chunks are freed while no channel plays them,
    // then the device closes.
    void closeDevice()
    {
        loaders->cancelAndWait();
        loaders = std::make_unique<LoaderGroup>();
        ++generation;
        decoding.clear();
        stopAll();
        cache.dropAll();
        channels.close();
    }
};

AudioEngineState& audio()
{
    static AudioEngineState state;
    return state;
}

AudioInstance* findInstance(int audioId)
{
    auto& instances = audio().instances;
    const auto found = instances.find(audioId);
    return found == instances.end() ? nullptr : &found->second;
}

float clampVolume(float volume) { return std::clamp(volume, 0.0f, 1.0f); }

// Main thread: the mixer reported that the sound's channel stopped on its own (or an expiry
// asked for it). A sound switched to looping while it played starts its next pass instead.
void onSoundEnded(int audioId)
{
    auto& state = audio();
    const auto found = state.instances.find(audioId);
    if (found == state.instances.end())
        return;
    AudioInstance& instance = found->second;
    if (instance.loop && state.channels.start(instance.channel, instance.chunk, true, instance.volume)) {
        instance.startedLooping = true;
        return;
    }
    AudioInstance ended = std::move(instance);
    state.instances.erase(found);
    state.channels.release(ended.channel);
    if (ended.onFinish)
        ended.onFinish(audioId, ended.path);
}

// A device that failed to open is not retried on every sound (and logged every time) until end().
bool ensureDevice()
{
    auto& state = audio();
    if (state.channels.isOpen())
        return true;
    if (state.deviceFailed)
        return false;
    state.deviceFailed = !state.channels.open(&onSoundEnded);
    return !state.deviceFailed;
}

void stopInstance(std::map<int, AudioInstance>::iterator instance)
{
    auto& state = audio();
    if (instance->second.hasChannel()) {
        state.channels.halt(instance->second.channel);
        state.channels.release(instance->second.channel);
    }
    state.instances.erase(instance);
}

// A channel for the sound and its chunk started on it, paused when it was paused while waiting.
bool startInstance(int audioId, AudioInstance& instance)
{
    auto& state = audio();
    const int channel = state.channels.acquire(audioId);
    if (channel < 0)
        return false;
    if (!state.channels.start(channel, instance.chunk, instance.loop, instance.volume)) {
        state.channels.release(channel);
        return false;
    }
    instance.channel = channel;
    instance.startedLooping = instance.loop;
    instance.decoding = false;
    if (instance.pausedWhileDecoding)
        state.channels.pause(channel);
    return true;
}

// Main thread: the file's decode finished; every sound still waiting for it starts (or, when it
// could not be decoded, is dropped without a finish callback: it never played).
void finishDecode(const std::string& key, unsigned generation, const std::shared_ptr<DecodedChunk>& decoded)
{
    auto& state = audio();
    if (generation != state.generation)
        return;
    const auto waiting = state.decoding.find(key);
    if (waiting == state.decoding.end())
        return;
    const std::vector<int> ids = std::move(waiting->second);
    state.decoding.erase(waiting);
    Mix_Chunk* chunk = state.cache.insert(key, std::exchange(decoded->chunk, nullptr));
    for (const int id : ids) {
        const auto found = state.instances.find(id);
        if (found == state.instances.end())
            continue;
        found->second.chunk = chunk;
        if (!chunk || !startInstance(id, found->second))
            state.instances.erase(found);
    }
}

void decodeOnALoaderThread(const std::string& key)
{
    const unsigned generation = audio().generation;
    audio().loaders->submit([key, generation] {
        auto decoded = std::make_shared<DecodedChunk>();
        decoded->chunk = AudioCache::decodeFile(key);
        runOnMainThread([key, generation, decoded] { finishDecode(key, generation, decoded); });
    });
}

double secondsIntoPass(const AudioInstance& instance)
{
    const auto& channels = audio().channels;
    const double played = channels.secondsPlayed(instance.channel);
    const double duration = channels.durationOf(instance.chunk);
    if (duration <= 0)
        return 0;
    return instance.startedLooping ? std::fmod(played, duration) : std::min(played, duration);
}

}

int AudioEngine::play(const std::string& filePath, bool loop, float volume)
{
    auto& state = audio();
    if (!ensureDevice())
        return INVALID_AUDIO_ID;
    if (getPlayingAudioCount() >= state.maxInstances) {
        log("AudioEngine::play: %d sounds already playing, %s not started", state.maxInstances, filePath.c_str());
        return INVALID_AUDIO_ID;
    }
    std::string cacheKey = AudioCache::keyFor(filePath);
    if (cacheKey.empty())
        return INVALID_AUDIO_ID;
    const bool decodeLater = state.decodeOnLoaderThreads && !state.cache.find(cacheKey);
    if (decodeLater && !FileUtils::getInstance().isFileExist(cacheKey)) {
        log("AudioEngine: cannot read %s", cacheKey.c_str());
        return INVALID_AUDIO_ID;
    }
    const int audioId = state.nextId;
    AudioInstance instance{filePath, cacheKey, nullptr, -1, loop, loop, clampVolume(volume), {}};
    if (!decodeLater) {
        instance.chunk = state.cache.load(cacheKey);
        if (!instance.chunk || !startInstance(audioId, instance))
            return INVALID_AUDIO_ID;
    } else {
        instance.decoding = true;
        auto& waiting = state.decoding[cacheKey];
        waiting.push_back(audioId);
        if (waiting.size() == 1)
            decodeOnALoaderThread(cacheKey);
    }
    ++state.nextId;
    state.instances.emplace(audioId, std::move(instance));
    return audioId;
}

void AudioEngine::pause(int audioId)
{
    if (AudioInstance* instance = findInstance(audioId)) {
        instance->pausedWhileDecoding = instance->decoding;
        if (instance->hasChannel())
            audio().channels.pause(instance->channel);
    }
}

void AudioEngine::resume(int audioId)
{
    if (AudioInstance* instance = findInstance(audioId)) {
        instance->pausedWhileDecoding = false;
        if (instance->hasChannel())
            audio().channels.resume(instance->channel);
    }
}

void AudioEngine::stop(int audioId)
{
    auto& instances = audio().instances;
    if (const auto found = instances.find(audioId); found != instances.end())
        stopInstance(found);
}

void AudioEngine::pauseAll()
{
    for (const auto& entry : audio().instances)
        pause(entry.first);
}

void AudioEngine::resumeAll()
{
    for (const auto& entry : audio().instances)
        resume(entry.first);
}

void AudioEngine::stopAll() { audio().stopAll(); }

AudioState AudioEngine::getState(int audioId)
{
    const AudioInstance* instance = findInstance(audioId);
    if (!instance)
        return AudioState::ERROR;
    if (instance->decoding)
        return instance->pausedWhileDecoding ? AudioState::PAUSED : AudioState::INITIALIZING;
    const auto& channels = audio().channels;
    if (channels.isPaused(instance->channel))
        return AudioState::PAUSED;
    // Ended but not yet delivered: over, unless looping was switched on and it will start again.
    if (!channels.isActive(instance->channel))
        return instance->loop ? AudioState::PLAYING : AudioState::ERROR;
    return AudioState::PLAYING;
}

bool AudioEngine::isPlaying(int audioId)
{
    const AudioState state = getState(audioId);
    return state == AudioState::PLAYING || state == AudioState::INITIALIZING;
}

void AudioEngine::setVolume(int audioId, float volume)
{
    if (AudioInstance* instance = findInstance(audioId)) {
        instance->volume = clampVolume(volume);
        if (instance->hasChannel())
            audio().channels.setVolume(instance->channel, instance->volume);
    }
}

float AudioEngine::getVolume(int audioId)
{
    const AudioInstance* instance = findInstance(audioId);
    return instance ? instance->volume : 0.0f;
}

void AudioEngine::setLoop(int audioId, bool loop)
{
    AudioInstance* instance = findInstance(audioId);
    if (!instance)
        return;
    instance->loop = loop;
    auto& channels = audio().channels;
    // A one-shot sound switched to looping starts again when it ends (see onSoundEnded); the mixer
    // cannot change the loop count of a playing chunk, so a looping one is halted at its pass end.
    if (!instance->hasChannel() || !instance->startedLooping || !channels.isActive(instance->channel))
        return;
    if (loop) {
        channels.expireAfter(instance->channel, -1);
        return;
    }
    const double left = channels.durationOf(instance->chunk) - secondsIntoPass(*instance);
    channels.expireAfter(instance->channel, std::max(1, static_cast<int>(std::lround(left * 1000))));
}

bool AudioEngine::isLoop(int audioId)
{
    const AudioInstance* instance = findInstance(audioId);
    return instance && instance->loop;
}

float AudioEngine::getDuration(int audioId)
{
    const AudioInstance* instance = findInstance(audioId);
    if (!instance || !instance->chunk)
        return TIME_UNKNOWN;
    return static_cast<float>(audio().channels.durationOf(instance->chunk));
}

float AudioEngine::getCurrentTime(int audioId)
{
    const AudioInstance* instance = findInstance(audioId);
    if (!instance)
        return TIME_UNKNOWN;
    return instance->hasChannel() ? static_cast<float>(secondsIntoPass(*instance)) : 0.0f;
}

void AudioEngine::setDecodeOnLoaderThreads(bool enabled) { audio().decodeOnLoaderThreads = enabled; }

bool AudioEngine::isDecodeOnLoaderThreads() { return audio().decodeOnLoaderThreads; }

void AudioEngine::setMaxAudioInstance(int maxInstances)
{
    audio().maxInstances = std::clamp(maxInstances, 1, MixerChannels::MAX_CHANNELS);
}

int AudioEngine::getMaxAudioInstance() { return audio().maxInstances; }

int AudioEngine::getPlayingAudioCount()
{
    const auto& state = audio();
    // Sounds waiting for their decode count: they will play.
    return static_cast<int>(std::count_if(state.instances.begin(), state.instances.end(), [&](const auto& entry) {
        return entry.second.decoding || state.channels.isActive(entry.second.channel);
    }));
}

void AudioEngine::setFinishCallback(int audioId, FinishCallback callback)
{
    if (AudioInstance* instance = findInstance(audioId))
        instance->onFinish = std::move(callback);
}

bool AudioEngine::preload(const std::string& filePath)
{
    if (!ensureDevice())
        return false;
    const std::string cacheKey = AudioCache::keyFor(filePath);
    return !cacheKey.empty() && audio().cache.load(cacheKey) != nullptr;
}

void AudioEngine::uncache(const std::string& filePath)
{
    auto& state = audio();
    const std::string cacheKey = AudioCache::keyFor(filePath);
    for (auto it = state.instances.begin(); it != state.instances.end();) {
        auto next = std::next(it);
        if (it->second.cacheKey == cacheKey)
            stopInstance(it);
        it = next;
    }
    state.decoding.erase(cacheKey);  // a decode still running is not cached
    state.cache.drop(cacheKey);
}

void AudioEngine::uncacheAll()
{
    audio().stopAll();
    audio().decoding.clear();
    audio().cache.dropAll();
}

void AudioEngine::end()
{
    audio().closeDevice();
    audio().deviceFailed = false;
}

} // namespace engine
