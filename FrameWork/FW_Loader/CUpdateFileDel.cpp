/*
 * Passes the installer's result to the stored script handler as one number.
 */
#include "FrameWork/FW_Loader/CUpdateFileDel.h"

#include "engine/script/ScriptCall.h"

void CUpdateFileDel::onSuccess() { engine::callScriptHandler(m_luaCallback, kSuccess); }

void CUpdateFileDel::onError() { engine::callScriptHandler(m_luaCallback, kError); }
