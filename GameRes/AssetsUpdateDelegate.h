#pragma once
// Who hears how an update installation ended: the installer (CAssetsUpdate) calls it.

class CAssetsUpdateDelegate {
public:
    virtual ~CAssetsUpdateDelegate() = default;
    virtual void onSuccess() = 0;
    virtual void onError() = 0;
};
