#pragma once
// Hands the end of an update installation to a script callback: 1 for success, 9 for an error.

#include "GameRes/AssetsUpdateDelegate.h"

class CUpdateFileDel : public CAssetsUpdateDelegate {
public:
    static constexpr int kSuccess = 1;
    static constexpr int kError = 9;

    void setLuaCallback(int callback) { m_luaCallback = callback; }
    int getLuaCallback() const { return m_luaCallback; }

    void onSuccess() override;
    void onError() override;

private:
    int m_luaCallback = -1;
};
