#pragma once
// Plays sound files by path: one audio id per playing sound, with state, volume, looping, position
// and an end-of-sound callback delivered on the main thread.
//
// Music and effects are the same to the mixer: every file (WAV, OGG or MP3) is decoded whole into
// a cache entry keyed by its path (within play, or on a loader thread when that is switched on),
// and every playing sound owns one mixer channel. So any number
// of sounds may overlap, and each gets the same pause, volume, position and end handling. A long
// music track costs its decoded size (about 10 MB a minute) until `uncache` drops it. The device
// opens on first use and closes with `end`. Main thread only.

#include <functional>
#include <string>

namespace engine {

// INITIALIZING: with decoding on the loader threads, the sound has its id and waits for its file
// to be decoded; it starts at the first frame after the decode (a cached file starts within play,
// PLAYING at once).
enum class AudioState { ERROR = -1, INITIALIZING, PLAYING, PAUSED };

class AudioEngine {
public:
    static constexpr int INVALID_AUDIO_ID = -1;
    static constexpr float TIME_UNKNOWN = -1.0f;
    static constexpr int DEFAULT_MAX_INSTANCES = 32;

    using FinishCallback = std::function<void(int audioId, const std::string& filePath)>;

    // Starts the file; its id (ids start at 1 and are never reused), or INVALID_AUDIO_ID when the
    // file cannot be read or decoded or the instance limit is reached. Volume is 0.0 to 1.0.
    // With decoding on the loader threads, a file not yet cached is decoded there and plays when
    // ready: only a missing file is refused at once; pausing, volume and looping set meanwhile
    // apply when it starts, and a file that cannot be decoded ends the sound (ERROR, logged)
    // without a finish callback, since it never played.
    static int play(const std::string& filePath, bool loop = false, float volume = 1.0f);

    // Operations on an id the engine no longer knows (ended, stopped, never given) are ignored.
    static void pause(int audioId);
    static void resume(int audioId);
    // Stopping never calls the finish callback: it is for sounds that end by themselves.
    static void stop(int audioId);
    static void pauseAll();
    static void resumeAll();
    static void stopAll();

    // ERROR for an unknown id or a sound that has ended.
    static AudioState getState(int audioId);
    // Playing, or started and waiting for its decode (so it plays at the next frames): what a
    // caller asking "is it on?" means.
    static bool isPlaying(int audioId);
    // Clamped to 0.0 to 1.0; an unknown id reads as 0.
    static void setVolume(int audioId, float volume);
    static float getVolume(int audioId);
    // Switching looping off lets the current pass play to its end, then the sound finishes.
    static void setLoop(int audioId, bool loop);
    static bool isLoop(int audioId);
    // Seconds; TIME_UNKNOWN for an unknown id. The current time restarts with every loop pass.
    static float getDuration(int audioId);
    static float getCurrentTime(int audioId);

    // On by default: a file not yet cached is decoded on a loader thread and plays when ready.
    // Off, play decodes within the call (a sound plays, or is refused, on return).
    static void setDecodeOnLoaderThreads(bool enabled);
    static bool isDecodeOnLoaderThreads();

    // How many sounds may play (or be paused, or wait for their decode) at once, from 1 to 256.
    static void setMaxAudioInstance(int maxInstances);
    static int getMaxAudioInstance();
    static int getPlayingAudioCount();

    // Called once, on the main thread, when the sound plays to its end.
    static void setFinishCallback(int audioId, FinishCallback callback);

    // Decodes the file into the cache now, without playing it (so its plays start at once).
    static bool preload(const std::string& filePath);
    // Stops every sound of the file (without finish callbacks) and frees its decoded data.
    static void uncache(const std::string& filePath);
    static void uncacheAll();

    // Stops everything, frees the cache and closes the device; the next play opens it again.
    static void end();
};

} // namespace engine
