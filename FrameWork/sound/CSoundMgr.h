#pragma once
// Music and sound effects over the audio engine: the on/off switches of the settings screen, the
// current track, a queue of tracks, battle sounds by number and looping effects started in a batch
// once per frame and stopped later by a control id. Main thread only.

#include "engine/audio/AudioEngine.h"

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

class CSoundMgr {
public:
    // What PlayEffect returns when nothing was started.
    static constexpr int NOT_STARTED = 0xffff;
    using FinishCallback = engine::AudioEngine::FinishCallback;

    static CSoundMgr* instance();
    static CSoundMgr* getInstance() { return instance(); }

    // Back to the start-up state, keeping the track queue and the running controlled effects.
    void Init();
    void Destroy();
    // Starts the controlled effects queued since the last frame.
    void Update();

    // The same track is not restarted while it is current (even after it has ended by itself).
    void PlayBgm(const std::string& path, bool loop);
    void StopBgm(bool flag);
    void PauseBgm();
    void ResumeBgm();
    bool IsBgmPlaying() const;
    std::string GetCurretBgm() const { return currentBgm; }
    void SetBgmVolume(float volume);
    float GetBgmVolume() const;
    void PushBgm(const std::string& path) { bgmQueue.push_back(path); }
    void ClearBgmQueue(bool) { bgmQueue.clear(); }
    // Each call plays the queue's next track once; the scripts call again to advance.
    void PlayBgmsByOrder();
    // A track drawn with lrand48, never the one drawn last time when there are two or more.
    void PlayBgmsByRandom();
    void PreloadBgm(const std::string&) {}

    // The audio id; 0 while effects are switched off, NOT_STARTED when the file is not found, -1
    // when the audio engine cannot play it.
    int PlayEffect(const std::string& path, bool loop);
    // Queues the effect for the next Update; only the first request of a frame is kept (later ones
    // return 0). A looping effect gets a control id (returned) for StopSoundById; others get 0.
    int PlayEffectWithControl(const std::string& path, bool loop);
    void StopEffect(int audioId);
    // Every sound of the audio engine, the music included.
    void StopAllEffects();
    void PauseEffect(int audioId);
    void PauseAllEffects();
    void ResumeEffect(int audioId);
    void ResumeAllEffects();
    void PreloadEffect(const std::string&) {}
    void UnloadEffect(const std::string&) {}
    void SetEffectsVolume(float) {}
    float GetEffectsVolume() const { return globalAvailable ? 1.0f : 0.0f; }

    void SetBgmAvailable(bool available);
    bool GetBgmAvailable() const { return bgmAvailable; }
    // Switching effects off stops the effects; the music has a switch of its own and plays on. The
    // interface widgets' click sounds follow this switch.
    void SetEffectsAvailable(bool available);
    bool GetEffectsAvailable() const { return effectsAvailable; }
    // Off switches music and effects off; on again leaves them off until the scripts switch them on.
    void SetGlobalSoundAvailable(bool available);
    bool GetGlobalSoundAvailable() const { return globalAvailable; }
    // Application to the background and back: effects off and music paused, then both as before.
    void PauseAllSound();
    void ResumeAllSound();
    void SetMaxPlayNum(int count) { engine::AudioEngine::setMaxAudioInstance(count); }

    // Called once, on the main thread, when that sound plays to its end (not when it is stopped).
    void SetFinishCallback(int audioId, FinishCallback callback);
    // The scripts' form: the script function with that handle gets the audio id and the path.
    // Without a handle the sound's callback is cleared.
    void SetFinishHandler(int audioId, int handler);
    void SetFinishHandler(int audioId) { SetFinishHandler(audioId, 0); }

    void AddToSoundList(int id, const std::string& path) { soundList.emplace(id, path); }
    void InitBattleSound(const std::string&) {}
    void SetBattleSoundFormat(const std::string& ext) { battleSoundExt = ext; }
    // "assets/sound/BattleSound/<id><ext>".
    std::string GetSoundPathById(int id) const;
    // Queues battle sound `id` (see PlayEffectWithControl) unless only the player's own sounds
    // play and this one is not.
    int PlaySoundById(int id, bool loop, bool isRole);
    void StopSoundById(int controlId);
    // Forgets the controlled effects and drops every decoded sound file.
    void ClearMediaIdList();
    void SetOnlyPlayRoleEff(bool only) { onlyPlayRoleEff = only; }

    // The path as given when the file utilities find it, else its copy under the downloaded
    // assets folder (from its "sound/" on), else "".
    std::string GetSoundFullPath(const std::string& path) const;

    // Native views of the state: the music's audio id and a controlled effect's (-1 for none).
    int GetBgmId() const { return bgmId; }
    int GetMediaId(int controlId) const;

private:
    struct PendingPlay {
        std::string path;
        bool loop = false;
        int controlId = 0;
    };

    CSoundMgr() { Init(); }
    void stopEffectsOnly();
    void rememberEffect(int audioId);

    std::string battleSoundExt;
    std::string currentBgm;
    int bgmId = engine::AudioEngine::INVALID_AUDIO_ID;
    bool bgmAvailable = true;
    bool effectsAvailable = true;
    bool savedEffectsAvailable = true;
    bool globalAvailable = true;
    bool bgmPaused = false;
    std::map<int, std::string> soundList;
    std::list<PendingPlay> pendingPlays;
    std::map<int, int> mediaIds;
    int orderIndex = -1;
    int lastRandomIndex = -1;
    int queueMode = -1;
    std::vector<std::string> bgmQueue;
    bool onlyPlayRoleEff = true;
    // Effects started and perhaps still playing: what the effects switch stops.
    std::set<int> effectIds;
};
