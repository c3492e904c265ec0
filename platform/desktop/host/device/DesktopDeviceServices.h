#pragma once
// The desktop host's stand-in for the Java side's device services: package extraction on a worker
// thread, file deletion, media playback through the audio engine, storage paths and free space.

#include "engine/audio/AudioEngine.h"
#include "platform/android/DeviceServices.h"
#include "platform/desktop/host/device/DesktopStorage.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace desktop {

class DesktopDeviceServices : public DeviceServices {
public:
    explicit DesktopDeviceServices(DesktopStorage storage);
    // Stops the media and a running extraction (neither end is then reported) and waits for the worker.
    ~DesktopDeviceServices() override;

    // One extraction at a time: a new request waits for the previous one to finish first.
    void unzipSelectedFile(const std::string& packagePath, const std::string& folder,
                           const std::string& prefix) override;
    void deleteFile(const std::string& path) override;
    // One medium at a time (a new one stops the previous); the end of the sound, or a file that
    // cannot be played, is reported as NativeEvent::PlayMediaEnd. Main thread, like the audio engine.
    void playMedia(const std::string& path) override;
    void stopMedia() override;
    bool isPlayingMedia() override;
    std::string sdPath() override { return _storage.sdCardPath(); }
    int sdMemSize() override { return DesktopStorage::freeMiB(_storage.sdCardPath()); }
    std::string romPath() override { return _storage.appDataPath(); }
    int romSize() override { return DesktopStorage::freeMiB(_storage.appDataPath()); }

    // Waits until the running extraction (if any) has finished (tests, shut-down).
    void waitForExtraction();

private:
    DesktopStorage _storage;
    std::mutex _workerMutex;
    std::thread _worker;
    std::atomic<bool> _cancel{false};
    int _mediaId = engine::AudioEngine::INVALID_AUDIO_ID; // the playing medium
};

} // namespace desktop
