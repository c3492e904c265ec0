#pragma once
// A trail behind a render object: five frozen copies of it, taken every tenth of a second (or
// when it has moved far enough), shown behind it with decreasing transparency.

#include "engine/base/Ref.h"

#include <array>
#include <cstdint>

class CRenderObj;

class CAfterImage {
public:
    static constexpr int kGhostCount = 5;
    static constexpr float kSnapInterval = 0.1f;
    // Ghost i is shown with alpha (i + 1) times this: the newest the most opaque.
    static constexpr float kAlphaStep = 0.08f;
    enum LengthMode : int32_t { LENGTH_NONE = 0, LENGTH_LIMIT = 1, LENGTH_SUB_LIMIT = 2 };

    explicit CAfterImage(CRenderObj* owner);
    ~CAfterImage();
    CAfterImage(const CAfterImage&) = delete;
    CAfterImage& operator=(const CAfterImage&) = delete;

    // Puts the ghosts beside the owner and starts a fresh trail.
    void EnableRender();
    void DisableRender();
    void ResetRender();
    // A trail that snaps whenever its whole length would pass n pixels.
    void SetLimitLength(int n);
    // A trail that snaps whenever the owner is more than n pixels from the newest ghost.
    void SetSubLimitLength(int n);
    // After the owner's own update.
    void Update(float dt);

    bool IsEnabled() const { return enabled; }
    CRenderObj* ghost(int i) const { return ghosts[i].get(); }
    bool isValid(int i) const { return valid[i]; }

    std::array<engine::RefPtr<CRenderObj>, kGhostCount> ghosts;
    CRenderObj* owner = nullptr;
    bool enabled = false;
    std::array<bool, kGhostCount> valid{};
    float clock = 0;
    float lastSnap = 0;
    int32_t limitLength = 0;
    int32_t trailLength = 0;
    int32_t lengthMode = LENGTH_NONE;

private:
    void snapshot(bool forced, float newestDistance);
    // Beside the owner, under its parent.
    void placeGhosts();
};
