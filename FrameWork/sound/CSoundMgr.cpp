/*
 * Turns sound requests, by path or by number, into calls on the audio engine and keeps the ids
 * needed to stop them later. A path is resolved by GetSoundFullPath before it is played; the id of
 * the music goes to bgmId and those of effects to effectIds. Controlled effects take a longer way:
 * PlayEffectWithControl puts them in pendingPlays, Update starts them and files a loop's audio id
 * in mediaIds, where StopSoundById finds it. Until Update runs, a queued effect is silent.
 */
#include "FrameWork/sound/CSoundMgr.h"

#include "engine/script/ScriptCall.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/ui/Widget.h"
#include "FrameWork/FW_Util/MyUtils.h"

#include <cstdint>
#include <cstdlib>

using engine::AudioEngine;
using engine::AudioState;

namespace {

// Control ids of looping effects, for the whole process: the first one is 1.
int g_lastControlId = 0;

// Full paths shorter than this name no file ("" in particular).
constexpr size_t kShortestSoundPath = 5;

// trackCount must not be 0, which the caller ensures by returning early on an empty queue. The
// product may wrap, which is well defined for unsigned numbers, and the remainder keeps the index
// in range: a product of 7 with 3 tracks gives index 1.
uint32_t drawTrackIndex(size_t trackCount)
{
    const auto r1 = static_cast<uint32_t>(lrand48());
    const auto r2 = static_cast<uint32_t>(lrand48());
    const auto r3 = static_cast<uint32_t>(lrand48());
    return (r1 * r2 * r3) % static_cast<uint32_t>(trackCount);
}

} // namespace

CSoundMgr* CSoundMgr::instance()
{
    // The constructor runs Init, which finds bgmId still invalid from its member initializer and
    // so stops nothing.
    static CSoundMgr* manager = new CSoundMgr();
    return manager;
}

void CSoundMgr::Init()
{
    // A track forgotten while it plays could never be stopped, and the next one would play over it.
    if (bgmId != AudioEngine::INVALID_AUDIO_ID)
        AudioEngine::stop(bgmId);
    battleSoundExt = ".mp3";
    currentBgm.clear();
    bgmId = AudioEngine::INVALID_AUDIO_ID;
    bgmAvailable = true;
    effectsAvailable = true;
    savedEffectsAvailable = true;
    globalAvailable = true;
    bgmPaused = false;
    soundList.clear();
    pendingPlays.clear();
    // -1 means that no track was taken yet, so PlayBgmsByOrder starts at index 0.
    orderIndex = -1;
    lastRandomIndex = -1;
    queueMode = -1;
    onlyPlayRoleEff = true;
}

void CSoundMgr::Destroy()
{
    bgmQueue.clear();
    pendingPlays.clear();
    if (!globalAvailable)
        return;
    StopBgm(true);
    AudioEngine::stopAll();
    effectIds.clear();
    AudioEngine::end();
}

void CSoundMgr::Update()
{
    if (pendingPlays.empty())
        return;
    std::list<PendingPlay> plays;
    // The queue is emptied before anything starts, so a request made while this loop runs waits
    // for the next Update instead of changing the list being walked.
    plays.swap(pendingPlays);
    for (const PendingPlay& play : plays) {
        const int audioId = PlayEffect(play.path, play.loop);
        // One-shot effects all have control id 0 and cannot be told apart by it, so only loops are
        // recorded.
        if (play.loop && audioId != NOT_STARTED)
            mediaIds.emplace(play.controlId, audioId);
    }
}

void CSoundMgr::PlayBgm(const std::string& path, bool loop)
{
    if (!globalAvailable || !bgmAvailable)
        return;
    const std::string fullPath = GetSoundFullPath(path);
    // A file that cannot be found gives an empty path, and the track now playing goes on
    // undisturbed.
    if (fullPath.empty() || fullPath == currentBgm)
        return;
    engine::log("PlayBgm - 1 %s", fullPath.c_str());
    StopBgm(true);
    bgmId = AudioEngine::play(fullPath, loop, 1.0f);
    // This has to follow StopBgm, which clears currentBgm.
    currentBgm = fullPath;
}

void CSoundMgr::StopBgm(bool)
{
    if (!globalAvailable)
        return;
    if (bgmId != AudioEngine::INVALID_AUDIO_ID) {
        AudioEngine::stop(bgmId);
        bgmId = AudioEngine::INVALID_AUDIO_ID;
    }
    queueMode = -1;
    currentBgm.clear();
}

void CSoundMgr::PauseBgm()
{
    if (!globalAvailable)
        return;
    bgmPaused = true;
    AudioEngine::pause(bgmId);
}

void CSoundMgr::ResumeBgm()
{
    if (!globalAvailable)
        return;
    bgmPaused = false;
    AudioEngine::resume(bgmId);
}

bool CSoundMgr::IsBgmPlaying() const
{
    return globalAvailable && AudioEngine::isPlaying(bgmId);
}

void CSoundMgr::SetBgmVolume(float volume) { AudioEngine::setVolume(bgmId, volume); }

float CSoundMgr::GetBgmVolume() const { return globalAvailable ? AudioEngine::getVolume(bgmId) : 0.0f; }

void CSoundMgr::PlayBgmsByOrder()
{
    if (bgmQueue.empty())
        return;
    // The remainder wraps to the start and also keeps the index valid if the queue has shrunk:
    // after index 2 of 3 tracks comes 3 % 3 = 0.
    const int next = orderIndex == -1 ? 0 : (orderIndex + 1) % static_cast<int>(bgmQueue.size());
    orderIndex = next;
    PlayBgm(bgmQueue[next], false);
    // PlayBgm may go through StopBgm, which resets queueMode to -1, so the mode is set after it.
    queueMode = 2;
}

void CSoundMgr::PlayBgmsByRandom()
{
    if (bgmQueue.empty())
        return;
    int index = static_cast<int>(drawTrackIndex(bgmQueue.size()));
    // With a single track the index can only repeat, so without the size test this loop would
    // never end.
    while (bgmQueue.size() >= 2 && index == lastRandomIndex)
        index = static_cast<int>(drawTrackIndex(bgmQueue.size()));
    PlayBgm(bgmQueue[index], false);
    queueMode = 1;
    lastRandomIndex = index;
}

int CSoundMgr::PlayEffect(const std::string& path, bool loop)
{
    if (!effectsAvailable)
        return 0;
    const std::string fullPath = GetSoundFullPath(path);
    // An empty path from a failed lookup is caught here, while a name such as "a.mp3", exactly 5
    // characters long, passes.
    if (fullPath.size() < kShortestSoundPath)
        return NOT_STARTED;
    engine::log("PlayEffect %s", fullPath.c_str());
    const int audioId = AudioEngine::play(fullPath, loop, 1.0f);
    rememberEffect(audioId);
    return audioId;
}

int CSoundMgr::PlayEffectWithControl(const std::string& path, bool loop)
{
    if (!pendingPlays.empty())
        return 0;
    // Counting starts at 1, which leaves 0 free for one-shot effects and for requests refused
    // above.
    const int controlId = loop ? ++g_lastControlId : 0;
    pendingPlays.push_back({path, loop, controlId});
    return controlId;
}

void CSoundMgr::StopEffect(int audioId)
{
    if (globalAvailable)
        AudioEngine::stop(audioId);
}

void CSoundMgr::StopAllEffects()
{
    if (!globalAvailable)
        return;
    AudioEngine::stopAll();
    effectIds.clear();
}

void CSoundMgr::PauseEffect(int audioId)
{
    if (globalAvailable)
        AudioEngine::pause(audioId);
}

void CSoundMgr::PauseAllEffects()
{
    if (globalAvailable)
        AudioEngine::pauseAll();
}

void CSoundMgr::ResumeEffect(int audioId)
{
    if (globalAvailable)
        AudioEngine::resume(audioId);
}

void CSoundMgr::ResumeAllEffects()
{
    if (globalAvailable)
        AudioEngine::resumeAll();
}

void CSoundMgr::SetBgmAvailable(bool available)
{
    if (!globalAvailable)
        return;
    // StopBgm also clears currentBgm, so once music is switched on again PlayBgm accepts the same
    // track.
    if (bgmAvailable && !available && !currentBgm.empty() && IsBgmPlaying())
        StopBgm(true);
    bgmAvailable = available;
}

void CSoundMgr::SetEffectsAvailable(bool available)
{
    if (!globalAvailable)
        return;
    if (effectsAvailable && !available)
        stopEffectsOnly();
    effectsAvailable = available;
    engine::Widget::setClickSoundsEnabled(available);
}

void CSoundMgr::SetGlobalSoundAvailable(bool available)
{
    // Both switches must go off while globalAvailable is still true, because their setters return
    // at once when it is false and the sounds would play on.
    if (globalAvailable && !available) {
        SetBgmAvailable(false);
        SetEffectsAvailable(false);
    }
    globalAvailable = available;
}

void CSoundMgr::PauseAllSound()
{
    // The setting is saved before the next call overwrites it; ResumeAllSound brings back this
    // value, so effects the player had switched off stay off.
    savedEffectsAvailable = effectsAvailable;
    SetEffectsAvailable(false);
    PauseBgm();
}

void CSoundMgr::ResumeAllSound()
{
    SetEffectsAvailable(savedEffectsAvailable);
    ResumeBgm();
}

void CSoundMgr::SetFinishCallback(int audioId, FinishCallback callback)
{
    AudioEngine::setFinishCallback(audioId, std::move(callback));
}

void CSoundMgr::SetFinishHandler(int audioId, int handler)
{
    if (!engine::isScriptHandler(handler)) {
        // An empty callback takes the place of the one set before.
        SetFinishCallback(audioId, {});
        return;
    }
    SetFinishCallback(audioId, [handler](int endedId, const std::string& path) {
        engine::callScriptHandler(handler, endedId, path);
    });
}

std::string CSoundMgr::GetSoundPathById(int id) const
{
    std::string path = "assets/sound/BattleSound/" + std::to_string(id) + battleSoundExt;
    engine::log("GetSoundPathById: %s", path.c_str());
    return path;
}

int CSoundMgr::PlaySoundById(int id, bool loop, bool isRole)
{
    if (onlyPlayRoleEff && !isRole)
        return 0;
    return PlayEffectWithControl(GetSoundPathById(id), loop);
}

void CSoundMgr::StopSoundById(int controlId)
{
    // A sound stopped in the frame it was asked for has not started yet: it must not start.
    pendingPlays.remove_if([controlId](const PendingPlay& play) { return play.loop && play.controlId == controlId; });
    // A loop that Update has already started is found here instead. One-shot effects are never in
    // this map, and an unknown control id changes nothing.
    const auto found = mediaIds.find(controlId);
    if (found == mediaIds.end())
        return;
    AudioEngine::stop(found->second);
    mediaIds.erase(found);
}

int CSoundMgr::GetMediaId(int controlId) const
{
    const auto found = mediaIds.find(controlId);
    return found == mediaIds.end() ? AudioEngine::INVALID_AUDIO_ID : found->second;
}

void CSoundMgr::ClearMediaIdList()
{
    mediaIds.clear();
    effectIds.clear();
    AudioEngine::uncacheAll();
}

std::string CSoundMgr::GetSoundFullPath(const std::string& path) const
{
    const auto& files = engine::FileUtils::getInstance();
    if (files.isFileExist(path))
        return path;
    // The downloaded copy keeps the path from "sound/" on: in "assets/sound/BattleSound/7.mp3"
    // that starts at index 7, so "sound/BattleSound/7.mp3" is added to the assets path. A path
    // without "sound/" is added whole.
    const size_t soundFolder = path.find("sound/");
    const std::string downloaded =
        MyUtils_getAssetsPath() + (soundFolder == std::string::npos ? path : path.substr(soundFolder));
    return files.isFileExist(downloaded) ? downloaded : std::string();
}

// The music keeps playing: stopping every sound would end it for good, since the same track is
// then not started again while it stays current (and the pause for the background could never be
// resumed).
void CSoundMgr::stopEffectsOnly()
{
    for (const int audioId : effectIds)
        AudioEngine::stop(audioId);
    effectIds.clear();
}

// Ended effects are dropped as new ones start, so the set stays as small as what plays.
void CSoundMgr::rememberEffect(int audioId)
{
    if (audioId == AudioEngine::INVALID_AUDIO_ID)
        return;
    // The sweep comes before the insertion, so the new id is not itself tested.
    std::erase_if(effectIds, [](int id) { return AudioEngine::getState(id) == AudioState::ERROR; });
    effectIds.insert(audioId);
}
