#pragma once
// The game's character: a render object with the action rules (war variants, a second hit
// animation, which actions loop or hold their last pose, which requests are duplicates), the
// standard reactions (hit flinch, red flash, jump arcs, scripted slides), the map's transparency
// and mask areas, and an optional after-image trail.

#include "FrameWork/chara/CAfterImage.h"
#include "FrameWork/chara/CRenderObj.h"

#include <cstdint>
#include <memory>

class CChara : public CRenderObj {
public:
    static constexpr int kHitSoundId = 2005;
    static constexpr int kHopHeight = 30;
    static constexpr float kHopSeconds = 0.1f;
    static constexpr float kHitSeconds = 0.2f;
    static constexpr float kShortestJumpSeconds = 0.4f;
    static constexpr int kSlowestTimedSlide = 100;
    static constexpr int kSlideNotifyIntervalMs = 500;
    static constexpr int kSceneMessageId = 11015;
    static constexpr uint8_t kFlashR = 110, kFlashG = 100, kFlashB = 100;

    CChara();
    ~CChara() override;

    void Stop() override;
    void RefrashPosDirty() override;
    bool RunToTile(int col, int row) override;
    bool RunStraightToTile(int col, int row) override;
    bool RunAStarToTile(int col, int row, bool option) override;
    bool RunToPos(int px, int py) override;
    bool RunStraightToPos(int px, int py, bool animate) override;
    bool RunAStarToPos(int px, int py, bool option) override;
    void Update(float dt) override;
    // Non-zero when the request is a duplicate and was ignored.
    int SetAction(int a, bool force) override;

    int SetActionSpecial(int a, bool loop, bool keep, bool applyWar, bool force);
    int GetAction() const { return action; }
    void refreshRoleLive() { revived = true; }

    // Slides keep the current action and direction; a negative speed -t arrives in t ms.
    void MoveToAction(int px, int py, int speed, bool send);
    void MoveToTileAction(int col, int row, int speed, bool send);
    void JumpToPos(int px, int py, int speed, bool limitRange);
    void JumpToTile(int col, int row, int speed, bool limitRange);
    void UpDown(int height, float seconds);

    void ToBeHit(bool hop);
    void ToBeShake(int ms, bool on);
    bool IsBeShake() const { return shaking; }

    // The trail: made on first use, shown while the state is on.
    void SetAfterImageState(bool on);
    void SetAfterImageLength(int length);
    void SetAfterImageSubLength(int length);
    bool GetAfterImageState() const { return afterImage && afterImage->IsEnabled(); }

    void sendMsg11015(int px, int py);

    // The action rules.
    int GetWarFlagAction(int a) const;
    static int GetSpecialLinkAction(int a);
    bool GetLoopFlagAction(int a);
    int SetAction_IsDuplicateAction(int type, bool force);
    void UpdateAction();
    void endJumpFun(float);
    void endHitFun(float);

    std::unique_ptr<CAfterImage> afterImage;
    bool keepAction = false;
    bool revived = false;
    bool shaking = false;
    int32_t shakeLeftMs = 0;

private:
    CAfterImage& trail();
    // The body layer's arc back to its rest position.
    void runArc(float seconds, float height);
};
