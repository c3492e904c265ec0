#pragma once
// The mixer device and its channels: each playing sound owns one channel, which counts the bytes
// it has played and reports the end of its sound to the main thread.

#include <array>
#include <atomic>
#include <cstdint>

struct Mix_Chunk;

namespace engine {

class MixerChannels {
public:
    // Runs on the main thread (through the main-thread queue) with the id that owned the channel.
    using EndHandler = void (*)(int ownerId);
    static constexpr int MAX_CHANNELS = 256;

    MixerChannels() = default;
    ~MixerChannels() { close(); }
    MixerChannels(const MixerChannels&) = delete;
    MixerChannels& operator=(const MixerChannels&) = delete;

    bool open(EndHandler onEnded);
    // Halts everything without reporting an end; chunks must be freed before.
    void close();
    bool isOpen() const { return _open; }

    // A channel no sound owns, now owned by ownerId; the mixer grows (up to MAX_CHANNELS) when
    // every channel is taken. -1 when none is left.
    int acquire(int ownerId);
    void release(int channel);

    bool start(int channel, Mix_Chunk* chunk, bool loop, float volume);
    void halt(int channel);
    void pause(int channel);
    void resume(int channel);
    void setVolume(int channel, float volume);
    // Halts the channel (an ordinary end) after that many milliseconds; -1 cancels.
    void expireAfter(int channel, int milliseconds);

    // Playing or paused (a sound that has ended but whose end is not yet delivered is not).
    bool isActive(int channel) const;
    bool isPaused(int channel) const;
    // Audio played since the last start, loops included.
    double secondsPlayed(int channel) const;
    double durationOf(const Mix_Chunk* chunk) const;

private:
    struct Slot {
        std::atomic<int> owner{-1};
        std::atomic<uint64_t> bytesPlayed{0};
    };

    static void onChannelFinished(int channel);
    static void countPlayedBytes(int channel, void* stream, int length, void* slot);
    bool growTo(int count);

    // Fixed, so the mixer's callbacks on the audio thread never see the table move.
    std::array<Slot, MAX_CHANNELS> _slots;
    int _allocated = 0;
    EndHandler _onEnded = nullptr;
    double _bytesPerSecond = 0;
    bool _open = false;
};

} // namespace engine
