#include "FrameWork/FW_Loader/CUpdateFileDel.h"

#include "FrameWork/FW_Loader/ScriptCallback.h"

void CUpdateFileDel::onSuccess() { loader::callScript(m_luaCallback, kSuccess); }

void CUpdateFileDel::onError() { loader::callScript(m_luaCallback, kError); }
