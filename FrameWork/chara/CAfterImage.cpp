/*
 * Keeps a short trail of frozen render copies behind an owner. Update decides each frame whether
 * elapsed time or distance calls for a new copy; snapshot then moves the copies one place toward
 * the oldest and takes the owner's state into the newest. Only copies marked valid are shown, so a
 * fresh trail builds up one ghost at a time. A length limit has to be set after EnableRender,
 * which puts the mode back to none.
 */
#include "FrameWork/chara/CAfterImage.h"

#include "FrameWork/chara/CRenderObj.h"

#include <cmath>

namespace {

float distance(const CRenderObj& a, const CRenderObj& b)
{
    return std::hypot(static_cast<float>(a.x - b.x), static_cast<float>(a.y - b.y));
}

} // namespace

CAfterImage::CAfterImage(CRenderObj* followed) : owner(followed)
{
    for (auto& ghost : ghosts) {
        auto* made = new CRenderObj();
        // Ghosts stay off the character grid: they occupy no tiles, and their destructor returns
        // before touching it.
        made->SetUpdateGridState(false);
        ghost = made;
        // The RefPtr has its own reference, so giving back the one from new leaves it as the sole
        // owner.
        made->release();
    }
}

CAfterImage::~CAfterImage()
{
    DisableRender();
    for (auto& ghost : ghosts)
        ghost.reset();
}

void CAfterImage::EnableRender()
{
    if (!enabled) {
        enabled = true;
        for (auto& ghost : ghosts)
            ghost->SetFPS(0);
        placeGhosts();
    }
    lengthMode = LENGTH_NONE;
    ResetRender();
}

void CAfterImage::placeGhosts()
{
    engine::Node* parent = owner ? owner->getParent() : nullptr;
    if (!parent)
        return;
    for (auto& ghost : ghosts)
        if (!ghost->getParent())
            parent->addChild(ghost.get());
}

void CAfterImage::DisableRender()
{
    enabled = false;
    lengthMode = LENGTH_NONE;
    limitLength = 0;
    // The RefPtrs keep the detached ghosts alive, ready for the next EnableRender.
    for (auto& ghost : ghosts)
        if (ghost && ghost->getParent())
            ghost->removeFromParentAndCleanup(true);
}

void CAfterImage::ResetRender()
{
    valid.fill(false);
    trailLength = 0;
    clock = 0;
    lastSnap = 0;
}

void CAfterImage::SetLimitLength(int n)
{
    ResetRender();
    limitLength = n;
    lengthMode = LENGTH_LIMIT;
}

void CAfterImage::SetSubLimitLength(int n)
{
    ResetRender();
    limitLength = n;
    lengthMode = LENGTH_SUB_LIMIT;
}

void CAfterImage::Update(float dt)
{
    clock += dt;
    if (!enabled || !owner)
        return;
    // A trail turned on before its owner was placed joins it once it is.
    if (!ghosts[0]->getParent())
        placeGhosts();
    constexpr int newest = kGhostCount - 1;
    bool forced = false;
    float d = 0;
    if (valid[newest] && limitLength != 0) {
        d = distance(*owner, *ghosts[newest]);
        // With a limit of 100, a length of 80 and 25 pixels to the newest ghost, 105 passes the
        // limit: the 25 is added here and a snapshot is forced.
        if (lengthMode == LENGTH_LIMIT && static_cast<float>(trailLength) + d > static_cast<float>(limitLength)) {
            trailLength += static_cast<int32_t>(d);
            forced = true;
        } else if (lengthMode == LENGTH_SUB_LIMIT) {
            forced = d > static_cast<float>(limitLength);
        }
    }
    if (clock - lastSnap >= kSnapInterval || forced)
        snapshot(forced, d);
    for (int i = 0; i < kGhostCount; ++i) {
        CRenderObj& ghost = *ghosts[i];
        ghost.setVisible(valid[i]);
        if (!valid[i])
            continue;
        ghost.SetAlpha(static_cast<float>(i + 1) * kAlphaStep);
        ghost.Update(dt);
    }
}

void CAfterImage::snapshot(bool forced, float newestDistance)
{
    constexpr int newest = kGhostCount - 1;
    // A forced snapshot had its distance added in Update, so only a timed one adds it here.
    if (lengthMode == LENGTH_LIMIT && !forced && valid[newest])
        trailLength += static_cast<int32_t>(newestDistance);
    // The oldest segment leaves the trail with ghost 0: at length 105, with ghosts 0 and 1 20
    // pixels apart, 85 remains.
    if (lengthMode == LENGTH_LIMIT && valid[0])
        trailLength -= static_cast<int32_t>(distance(*ghosts[0], *ghosts[1]));
    // Going upward reads each ghost before it is overwritten; the valid flags move along with the
    // states.
    for (int i = 0; i < newest; ++i) {
        ghosts[i]->CopyRenderState(ghosts[i + 1].get(), true);
        valid[i] = valid[i + 1];
    }
    ghosts[newest]->CopyRenderState(owner, true);
    valid[newest] = true;
    lastSnap = clock;
}
