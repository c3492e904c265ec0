/*
 * Carries out device requests on the desktop: packages are extracted on one worker thread, while
 * sounds are played through the audio engine. A successful extraction and a finished or unplayable
 * sound are reported by posting native events. _workerMutex guards the thread handle, the
 * extractor polls _cancel, and _mediaId is INVALID_AUDIO_ID while no sound is current.
 */
#include "platform/desktop/host/device/DesktopDeviceServices.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "platform/android/NativeEvents.h"
#include "platform/desktop/host/device/PackageExtractor.h"


namespace desktop {

DesktopDeviceServices::DesktopDeviceServices(DesktopStorage storage) : _storage(std::move(storage))
{
}

DesktopDeviceServices::~DesktopDeviceServices()
{
    stopMedia();
    // Set before the join, so a running extraction gives up before its next chunk instead of
    // copying the whole file first.
    _cancel = true;
    waitForExtraction();
}

void DesktopDeviceServices::waitForExtraction()
{
    std::lock_guard lock(_workerMutex);
    if (_worker.joinable())
        _worker.join();
}

void DesktopDeviceServices::unzipSelectedFile(const std::string& packagePath, const std::string& folder,
                                              const std::string& prefix)
{
    std::lock_guard lock(_workerMutex);
    // Assigning to a std::thread that is still joinable ends the program, so the previous worker
    // is joined first and the caller blocks until then.
    if (_worker.joinable())
        _worker.join();
    // The strings are captured by copy because the worker outlives the references passed in.
    _worker = std::thread([this, packagePath, folder, prefix] {
        const ExtractionResult result = extractPackageFiles(packagePath, folder, prefix, &_cancel);
        if (result.ok)
            postNativeEvent(NativeEvent::UnzipEnd);
        else
            engine::logError("<DesktopDevice>extraction of %s* from %s failed", prefix.c_str(), packagePath.c_str());
    });
}

void DesktopDeviceServices::deleteFile(const std::string& path)
{
    if (!engine::FileUtils::getInstance().removeFile(path))
        engine::logWarning("<DesktopDevice>cannot delete %s", path.c_str());
}

void DesktopDeviceServices::playMedia(const std::string& path)
{
    using engine::AudioEngine;
    stopMedia();
    _mediaId = AudioEngine::play(path, false, 1.0f);
    if (_mediaId == AudioEngine::INVALID_AUDIO_ID) {
        engine::logWarning("<DesktopDevice>cannot play %s", path.c_str());
        postNativeEvent(NativeEvent::PlayMediaEnd);
        return;
    }
    AudioEngine::setFinishCallback(_mediaId, [this](int audioId, const std::string&) {
        // A callback for an earlier sound must not clear the id of the one playing now.
        if (audioId != _mediaId)
            return;
        _mediaId = AudioEngine::INVALID_AUDIO_ID;
        postNativeEvent(NativeEvent::PlayMediaEnd);
    });
}

void DesktopDeviceServices::stopMedia()
{
    if (_mediaId == engine::AudioEngine::INVALID_AUDIO_ID)
        return;
    engine::AudioEngine::stop(_mediaId); // stopping never calls the finish callback
    _mediaId = engine::AudioEngine::INVALID_AUDIO_ID;
}

bool DesktopDeviceServices::isPlayingMedia()
{
    return _mediaId != engine::AudioEngine::INVALID_AUDIO_ID &&
           engine::AudioEngine::isPlaying(_mediaId);
}

} // namespace desktop
