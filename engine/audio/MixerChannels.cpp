#include "engine/audio/MixerChannels.h"

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr int kFrequency = 44100;
constexpr int kOutputChannels = 2;
// About 23 ms at 44.1 kHz: short enough for effects that must match the action on screen.
constexpr int kBufferFrames = 1024;
constexpr int kInitialChannels = 16;

// The mixer's C callbacks carry no user pointer, so they reach the open device through this.
MixerChannels* g_openDevice = nullptr;

int mixerVolume(float volume)
{
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}

bool MixerChannels::open(EndHandler onEnded)
{
    if (_open)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("AudioEngine: cannot start audio: %s", SDL_GetError());
        return false;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, kOutputChannels, kBufferFrames) != 0) {
        log("AudioEngine: cannot open the audio device: %s", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    int frequency = 0;
    int channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    _bytesPerSecond = double(frequency) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
    // The mixer marks a paused channel with the tick count, so a pause in the first millisecond
    // after start-up (tick 0) would be lost.
    while (SDL_GetTicks64() == 0)
        SDL_Delay(1);
    _onEnded = onEnded;
    _open = true;
    g_openDevice = this;
    Mix_ChannelFinished(&MixerChannels::onChannelFinished);
    growTo(kInitialChannels);
    return true;
}

void MixerChannels::close()
{
    if (!_open)
        return;
    Mix_ChannelFinished(nullptr);
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_openDevice = nullptr;
    for (Slot& slot : _slots)
        slot.owner.store(-1);
    _allocated = 0;
    _open = false;
}

bool MixerChannels::growTo(int count)
{
    if (Mix_AllocateChannels(count) != count)
        return false;
    _allocated = count;
    return true;
}

int MixerChannels::acquire(int ownerId)
{
    for (int channel = 0; channel < _allocated; ++channel) {
        if (_slots[channel].owner.load() < 0) {
            _slots[channel].owner.store(ownerId);
            return channel;
        }
    }
    const int channel = _allocated;
    if (channel >= MAX_CHANNELS || !growTo(std::min(MAX_CHANNELS, channel * 2))) {
        log("AudioEngine: no mixer channel left for another sound");
        return -1;
    }
    _slots[channel].owner.store(ownerId);
    return channel;
}

void MixerChannels::release(int channel)
{
    if (channel >= 0 && channel < _allocated)
        _slots[channel].owner.store(-1);
}

bool MixerChannels::start(int channel, Mix_Chunk* chunk, bool loop, float volume)
{
    Slot& slot = _slots[channel];
    slot.bytesPlayed.store(0);
    Mix_Volume(channel, mixerVolume(volume));
    // The channel is idle (the mixer drops a channel's effects whenever its sound ends), so the
    // byte counter registered first also counts the first mixing pass.
    Mix_RegisterEffect(channel, &MixerChannels::countPlayedBytes, nullptr, &slot);
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) != channel) {
        log("AudioEngine: cannot start a sound: %s", Mix_GetError());
        Mix_UnregisterAllEffects(channel);
        return false;
    }
    return true;
}

void MixerChannels::halt(int channel) { Mix_HaltChannel(channel); }
void MixerChannels::pause(int channel) { Mix_Pause(channel); }
void MixerChannels::resume(int channel) { Mix_Resume(channel); }
void MixerChannels::setVolume(int channel, float volume) { Mix_Volume(channel, mixerVolume(volume)); }
void MixerChannels::expireAfter(int channel, int milliseconds) { Mix_ExpireChannel(channel, milliseconds); }
bool MixerChannels::isActive(int channel) const { return Mix_Playing(channel) != 0; }
bool MixerChannels::isPaused(int channel) const { return Mix_Paused(channel) != 0; }

double MixerChannels::secondsPlayed(int channel) const
{
    return double(_slots[channel].bytesPlayed.load()) / _bytesPerSecond;
}

double MixerChannels::durationOf(const Mix_Chunk* chunk) const { return double(chunk->alen) / _bytesPerSecond; }

// Audio thread (or the thread that halted the channel), inside the mixer: the mixer may not be
// called from here, so the end travels to the main thread.
void MixerChannels::onChannelFinished(int channel)
{
    MixerChannels* device = g_openDevice;
    if (!device || channel < 0 || channel >= MAX_CHANNELS)
        return;
    const int owner = device->_slots[channel].owner.load();
    if (owner < 0)
        return;
    EndHandler onEnded = device->_onEnded;
    runOnMainThread([onEnded, owner] { onEnded(owner); });
}

void MixerChannels::countPlayedBytes(int, void*, int length, void* slot)
{
    static_cast<Slot*>(slot)->bytesPlayed.fetch_add(static_cast<uint64_t>(length));
}

} // namespace engine
