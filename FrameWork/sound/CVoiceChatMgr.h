#pragma once
// Voice messages: received byte streams saved as files in the record folder and played through the
// audio engine, with the scripts told once when playback ends; recorded files read back into
// streams for sending. Recording itself is the Java side's; its native operations here report an
// empty result. Main thread only.

#include <string>

class CStreamBuff;

class CVoiceChatMgr {
public:
    static CVoiceChatMgr* instance();
    static CVoiceChatMgr* getInstance() { return instance(); }

    void Init_XFSdk() {}
    void Start_Record() {}
    // The record result, always "" here; the record handler gets (-1, "").
    std::string Stop_Record();
    void Finish_Record();
    // Resumes the sound the scripts paused for recording and cancels the recording.
    void Cancel_Record();
    bool CanXFRecordAgain() const { return false; }

    // Cuts off the voice still playing (without the play handler) and starts this one. A file that
    // cannot be played calls the play handler at once.
    void PlayVoice(const std::string& path);
    // Stops the voice without calling the play handler.
    void StopVoice();
    // Stops the voice, then calls the play handler.
    void StopVoiceByCallBack();
    void ForceStopVoice() { StopVoiceByCallBack(); }
    // The end of the voice's sound: the play handler is called once, nothing is left to stop.
    static void GlobalStopVoiceByCallBack(int audioId, const std::string& path);
    void ResetVoice();

    void SetLuaFuncRecord(int handler) { recordHandler = handler; }
    void SetLuaFuncPlay(int handler) { playHandler = handler; }
    void SetLuaFuncMICVolume(int handler) { micVolumeHandler = handler; }
    // The microphone level while recording, to the microphone handler.
    void SetMICVolume(int level);

    int GetVoiceDuration() const { return 0; }
    const char* GetVoiceFile(const std::string&, int) const { return nullptr; }
    // Deletes a voice file of the record folder (through the Java side); other paths are refused.
    void DeleteVoiceFile(const std::string& path);
    // The storage folder + "Record/", fixed on first use.
    std::string GetRecordDir();
    // The whole file in a new stream (autoreleased, like every stream the scripts get); null when
    // it cannot be read.
    CStreamBuff* getRecordStreamBuff(const std::string& path);
    // Writes the stream's bytes to a file of the record folder (created when missing). A relative
    // path is taken inside the record folder; a path leading out of it is refused (false).
    bool saveStreamBuff(const std::string& path, CStreamBuff* stream);

    void Update() {}
    // Cancels the recording and stops the Java side's media.
    void Destroy();

    int GetVoiceId() const { return voiceId; }
    bool IsPlaying() const { return playing; }

private:
    // Takes the Java side's end-of-media and microphone events; lives for the whole process.
    CVoiceChatMgr();
    // The path inside the record folder, or "" (logged) when it leads out of it.
    std::string recordFilePath(const std::string& path, const char* operation);
    // The file of the record folder a name stands for, or empty (quietly) when it lies outside.
    std::string recordFolderFile(const std::string& path);

    int recordHandler = -1;
    int voiceId = -1;
    int playHandler = -1;
    int micVolumeHandler = -1;
    bool playing = false;
    std::string voicePath; // the file of the voice being played
    std::string m_sRecordDir;
};
