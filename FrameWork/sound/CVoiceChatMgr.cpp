#include "FrameWork/sound/CVoiceChatMgr.h"

#include "FrameWork/net/CStreamBuff.h"
#include "FrameWork/sound/CSoundMgr.h"
#include "engine/script/ScriptCall.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "FrameWork/FW_Util/MyUtils.h"
#include "platform/android/NativeEvents.h"
#include "platform/android/RVNativeJava.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;
using engine::AudioEngine;

namespace {

// Absolute, with symbolic links and ".." resolved as far as the path exists, without a trailing
// separator; empty when the file system cannot tell.
fs::path resolvedPath(const fs::path& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error)
        return {};
    fs::path resolved = fs::weakly_canonical(absolute, error);
    if (error)
        return {};
    if (resolved.filename().empty())
        resolved = resolved.parent_path();
    return resolved;
}

// A voice is heard once: its decoded sound is not kept (each would otherwise stay in memory).
void dropVoiceSound(const std::string& path)
{
    if (!path.empty())
        AudioEngine::uncache(path);
}

bool isInsideFolder(const fs::path& file, const fs::path& folder)
{
    const auto [inFolder, inFile] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    return inFolder == folder.end() && inFile != file.end();
}

} // namespace

CVoiceChatMgr* CVoiceChatMgr::instance()
{
    static CVoiceChatMgr* manager = new CVoiceChatMgr();
    return manager;
}

CVoiceChatMgr::CVoiceChatMgr()
{
    setNativeEventHandler(NativeEvent::PlayMediaEnd, [](int) { instance()->StopVoice(); });
    setNativeEventHandler(NativeEvent::RecordMIC, [](int level) { instance()->SetMICVolume(level); });
}

std::string CVoiceChatMgr::Stop_Record()
{
    std::string result;
    engine::callScriptHandler(recordHandler, result.empty() ? -1 : 0, result);
    return result;
}

// The recorder's own report line, on standard output beside the scripts' print output.
void CVoiceChatMgr::Finish_Record()
{
    std::fputs(">>>>>>>>>> finfish record\n", stdout);
    std::fflush(stdout);
}

void CVoiceChatMgr::Cancel_Record()
{
    CSoundMgr::instance()->ResumeAllSound();
    CancelRecordJni();
}

void CVoiceChatMgr::PlayVoice(const std::string& path)
{
    StopVoice();
    engine::log("=== > PlayVoice! %s", path.c_str());
    // A voice starts or fails within the call, decoded here rather than on a loader thread: the
    // scripts wait for the play handler, which a file that fails to decode later would never send.
    voiceId = AudioEngine::preload(path) ? AudioEngine::play(path, false, 1.0f) : AudioEngine::INVALID_AUDIO_ID;
    AudioEngine::setVolume(voiceId, 1.0f);
    if (voiceId < 1) {
        StopVoiceByCallBack();
        return;
    }
    voicePath = path;
    CSoundMgr::instance()->SetFinishCallback(voiceId, &CVoiceChatMgr::GlobalStopVoiceByCallBack);
    playing = true;
}

// Stopped through the audio engine itself: with all sound switched off the sound manager would
// leave the voice playing while this side thinks it stopped.
void CVoiceChatMgr::StopVoice()
{
    if (voiceId == -1 || !playing)
        return;
    AudioEngine::stop(voiceId);
    dropVoiceSound(voicePath);
    ResetVoice();
}

void CVoiceChatMgr::StopVoiceByCallBack()
{
    StopVoice();
    engine::callScriptHandler(playHandler);
}

void CVoiceChatMgr::GlobalStopVoiceByCallBack(int, const std::string& path)
{
    CVoiceChatMgr* manager = instance();
    dropVoiceSound(path);
    manager->ResetVoice();
    manager->StopVoiceByCallBack();
}

void CVoiceChatMgr::ResetVoice()
{
    voiceId = -1;
    playing = false;
    voicePath.clear();
}

void CVoiceChatMgr::SetMICVolume(int level) { engine::callScriptHandler(micVolumeHandler, level); }

void CVoiceChatMgr::DeleteVoiceFile(const std::string& path)
{
    const std::string file = recordFilePath(path, "DeleteVoiceFile");
    if (!file.empty())
        DeleteFileJNI(file);
}

std::string CVoiceChatMgr::GetRecordDir()
{
    if (m_sRecordDir.empty()) {
        m_sRecordDir = MyUtils_getSDCardPath() + "Record/";
        engine::log("******CVoiceChatMgr m_sRecordDir:%s", m_sRecordDir.c_str());
    }
    return m_sRecordDir;
}

CStreamBuff* CVoiceChatMgr::getRecordStreamBuff(const std::string& path)
{
    const auto& files = engine::FileUtils::getInstance();
    // A relative name is first the file saveStreamBuff wrote under it, in the record folder;
    // other names (packaged voices) are found by the file utilities.
    const std::string recorded = fs::path(path).is_absolute() ? std::string() : recordFolderFile(path);
    const std::string fullPath =
        !recorded.empty() && files.isFileExist(recorded) ? recorded : files.fullPathForFilename(path);
    if (fullPath.empty() || !files.isFileExist(fullPath)) {
        engine::log("<CVoiceChatMgr>getRecordStreamBuff: cannot open %s", path.c_str());
        return nullptr;
    }
    const engine::Data bytes = files.getDataFromFile(fullPath);
    return CStreamBuff::createWithBytes(bytes.data(), bytes.size());
}

bool CVoiceChatMgr::saveStreamBuff(const std::string& path, CStreamBuff* stream)
{
    if (!stream) {
        engine::log("<CVoiceChatMgr>saveStreamBuff: no stream for %s", path.c_str());
        return false;
    }
    const std::string file = recordFilePath(path, "saveStreamBuff");
    if (file.empty())
        return false;
    const auto& files = engine::FileUtils::getInstance();
    if (!files.createDirectory(fs::path(file).parent_path().string()))
        return false;
    if (!files.writeStringToFile(std::string(stream->GetBuff(), size_t(stream->GetSize())), file))
        return false;
    // A name used again must not play the bytes it held before.
    AudioEngine::uncache(file);
    return true;
}

void CVoiceChatMgr::Destroy()
{
    CancelRecordJni();
    StopMeidaJNI();
}

// Names of voice files may come from other players, so no name may reach outside the folder.
// Backslashes separate folders here as they do for every name the file layer reads, so a name
// is checked, written and read as the same file.
std::string CVoiceChatMgr::recordFolderFile(const std::string& path)
{
    // A zero byte ends a name for the system but not for the string: no file has such a name.
    if (path.find('\0') != std::string::npos)
        return {};
    const fs::path folder = resolvedPath(GetRecordDir());
    std::string name = path;
    std::replace(name.begin(), name.end(), '\\', '/');
    const fs::path given(name);
    const fs::path file = resolvedPath(given.is_absolute() ? given : fs::path(GetRecordDir()) / given);
    if (folder.empty() || file.empty() || !isInsideFolder(file, folder))
        return {};
    return file.string();
}

std::string CVoiceChatMgr::recordFilePath(const std::string& path, const char* operation)
{
    std::string file = recordFolderFile(path);
    if (file.empty()) {
        engine::logWarning("<CVoiceChatMgr>%s: %s is not a file of the record folder %s", operation, path.c_str(),
                    m_sRecordDir.c_str());
        return {};
    }
    return file;
}
