/*
 * Exposes voice chat and sound playback to Lua as the module sound, with CVoiceChatMgr registered
 * before CSoundMgr. Both are reached through getInstance, since no constructor is bound for
 * either, and their remaining entries map a script name to a member pointer. Nothing is played or
 * recorded during registration. The one entry with two call shapes is SetFinishCallback, which
 * either sets or clears the handler of a sound.
 */
#include "bindings/lua_sound.h"

#include "FrameWork/net/CStreamBuff.h"
#include "FrameWork/sound/CSoundMgr.h"
#include "FrameWork/sound/CVoiceChatMgr.h"
#include "bindings/binder/Binder.h"

// Everything is bound in this one function, as two chains on a single local module object. The
// chains do not share entries, so names such as Init, Update or Destroy can occur on one class
// without affecting the other.
void lua_register_sound(lua_State* L)
{
    binder::Module sound(L, "sound");
    // Handlers such as SetLuaFuncRecord and SetLuaFuncPlay are bound as plain members, so their
    // C++ signatures alone decide what a script has to pass. The class CStreamBuff, whose header
    // is included above, gets its script methods from the net module; a script that wants to call
    // GetSize on a stream needs that module registered too.
    sound.cls<CVoiceChatMgr>("CVoiceChatMgr")
        .method("getInstance", &CVoiceChatMgr::getInstance)
        .method("Init_XFSdk", &CVoiceChatMgr::Init_XFSdk)
        .method("Start_Record", &CVoiceChatMgr::Start_Record)
        .method("Stop_Record", &CVoiceChatMgr::Stop_Record)
        .method("Finish_Record", &CVoiceChatMgr::Finish_Record)
        .method("Cancel_Record", &CVoiceChatMgr::Cancel_Record)
        .method("CanXFRecordAgain", &CVoiceChatMgr::CanXFRecordAgain)
        .method("PlayVoice", &CVoiceChatMgr::PlayVoice)
        .method("StopVoice", &CVoiceChatMgr::StopVoice)
        .method("StopVoiceByCallBack", &CVoiceChatMgr::StopVoiceByCallBack)
        .method("ForceStopVoice", &CVoiceChatMgr::ForceStopVoice)
        .method("GlobalStopVoiceByCallBack", &CVoiceChatMgr::GlobalStopVoiceByCallBack)
        .method("ResetVoice", &CVoiceChatMgr::ResetVoice)
        .method("SetLuaFuncRecord", &CVoiceChatMgr::SetLuaFuncRecord)
        .method("SetLuaFuncPlay", &CVoiceChatMgr::SetLuaFuncPlay)
        .method("SetLuaFuncMICVolume", &CVoiceChatMgr::SetLuaFuncMICVolume)
        .method("SetMICVolume", &CVoiceChatMgr::SetMICVolume)
        .method("GetVoiceDuration", &CVoiceChatMgr::GetVoiceDuration)
        .method("GetVoiceFile", &CVoiceChatMgr::GetVoiceFile)
        .method("DeleteVoiceFile", &CVoiceChatMgr::DeleteVoiceFile)
        .method("GetRecordDir", &CVoiceChatMgr::GetRecordDir)
        .method("getRecordStreamBuff", &CVoiceChatMgr::getRecordStreamBuff)
        .method("saveStreamBuff", &CVoiceChatMgr::saveStreamBuff)
        .method("Update", &CVoiceChatMgr::Update)
        .method("Destroy", &CVoiceChatMgr::Destroy);

    using FinishHandlerOf = void (CSoundMgr::*)(int);
    using FinishHandler = void (CSoundMgr::*)(int, int);
    // The script name SetFinishCallback leads to the C++ member SetFinishHandler, whose two
    // overloads are picked by the aliases above. With 7 as the audio id, a call with 7 alone fits
    // the one-int form and clears the callback, while a call with 7 and a handler fits the two-int
    // form. The handler is an int on the C++ side. The remaining entries use the same name on both
    // sides, so scripts depend on spellings such as GetCurretBgm exactly as they stand.
    sound.cls<CSoundMgr>("CSoundMgr")
        .method("getInstance", &CSoundMgr::getInstance)
        .method("Init", &CSoundMgr::Init)
        .method("Destroy", &CSoundMgr::Destroy)
        .method("Update", &CSoundMgr::Update)
        .method("PlayBgm", &CSoundMgr::PlayBgm)
        .method("StopBgm", &CSoundMgr::StopBgm)
        .method("PauseBgm", &CSoundMgr::PauseBgm)
        .method("ResumeBgm", &CSoundMgr::ResumeBgm)
        .method("IsBgmPlaying", &CSoundMgr::IsBgmPlaying)
        .method("GetCurretBgm", &CSoundMgr::GetCurretBgm)
        .method("SetBgmVolume", &CSoundMgr::SetBgmVolume)
        .method("GetBgmVolume", &CSoundMgr::GetBgmVolume)
        .method("PushBgm", &CSoundMgr::PushBgm)
        .method("ClearBgmQueue", &CSoundMgr::ClearBgmQueue)
        .method("PlayBgmsByOrder", &CSoundMgr::PlayBgmsByOrder)
        .method("PlayBgmsByRandom", &CSoundMgr::PlayBgmsByRandom)
        .method("PreloadBgm", &CSoundMgr::PreloadBgm)
        .method("PlayEffect", &CSoundMgr::PlayEffect)
        .method("PlayEffectWithControl", &CSoundMgr::PlayEffectWithControl)
        .method("StopEffect", &CSoundMgr::StopEffect)
        .method("StopAllEffects", &CSoundMgr::StopAllEffects)
        .method("PauseEffect", &CSoundMgr::PauseEffect)
        .method("PauseAllEffects", &CSoundMgr::PauseAllEffects)
        .method("ResumeEffect", &CSoundMgr::ResumeEffect)
        .method("ResumeAllEffects", &CSoundMgr::ResumeAllEffects)
        .method("PreloadEffect", &CSoundMgr::PreloadEffect)
        .method("UnloadEffect", &CSoundMgr::UnloadEffect)
        .method("SetEffectsVolume", &CSoundMgr::SetEffectsVolume)
        .method("GetEffectsVolume", &CSoundMgr::GetEffectsVolume)
        .method("SetBgmAvailable", &CSoundMgr::SetBgmAvailable)
        .method("GetBgmAvailable", &CSoundMgr::GetBgmAvailable)
        .method("SetEffectsAvailable", &CSoundMgr::SetEffectsAvailable)
        .method("GetEffectsAvailable", &CSoundMgr::GetEffectsAvailable)
        .method("SetGlobalSoundAvailable", &CSoundMgr::SetGlobalSoundAvailable)
        .method("GetGlobalSoundAvailable", &CSoundMgr::GetGlobalSoundAvailable)
        .method("PauseAllSound", &CSoundMgr::PauseAllSound)
        .method("ResumeAllSound", &CSoundMgr::ResumeAllSound)
        .method("SetMaxPlayNum", &CSoundMgr::SetMaxPlayNum)
        // SetFinishCallback(audioId, handler): the handler gets the audio id and the path when the
        // sound ends; with the audio id alone the sound's callback is cleared.
        .method("SetFinishCallback", binder::overloads(static_cast<FinishHandlerOf>(&CSoundMgr::SetFinishHandler),
                                                       static_cast<FinishHandler>(&CSoundMgr::SetFinishHandler)))
        .method("AddToSoundList", &CSoundMgr::AddToSoundList)
        .method("InitBattleSound", &CSoundMgr::InitBattleSound)
        .method("SetBattleSoundFormat", &CSoundMgr::SetBattleSoundFormat)
        .method("GetSoundPathById", &CSoundMgr::GetSoundPathById)
        .method("PlaySoundById", &CSoundMgr::PlaySoundById)
        .method("StopSoundById", &CSoundMgr::StopSoundById)
        .method("ClearMediaIdList", &CSoundMgr::ClearMediaIdList)
        .method("SetOnlyPlayRoleEff", &CSoundMgr::SetOnlyPlayRoleEff)
        .method("GetSoundFullPath", &CSoundMgr::GetSoundFullPath);
}
