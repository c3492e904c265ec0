#pragma once
// A base character made visible: up to four layered frame-animated parts (body, weapon, hair,
// wing) named from the resource, part ids, action and drawn direction, a ground shadow, frame
// rates from the resource data, mirroring for the undrawn directions, the resource's reference
// point, colour, transparency, fade-out, scale and bound queries.

#include "FrameWork/FW_Loader/CLoadMgr.h"
#include "FrameWork/chara/CBaseChara.h"
#include "FrameWork/chara/CCallRefObj.h"
#include "engine/actions/Action.h"
#include "engine/actions/Animate.h"
#include "engine/actions/Speed.h"
#include "engine/resources/Animation.h"
#include "engine/scene/Sprite.h"

#include <array>
#include <cstddef>
#include <cstdint>

enum PartType : int32_t { PART_BODY = 0, PART_WEAPON = 1, PART_HAIR = 2, PART_WING = 3 };
enum CharResType : int32_t { RES_PLAYER = 0, RES_NPC = 1, RES_MONSTER = 2, RES_BOSS = 3 };

class CRenderObj : public CBaseChara {
public:
    static constexpr int kPartCount = 4;
    // The tag of every part's playback action (the speed wrapper of its animation).
    static constexpr int kPlaybackTag = 255;
    static constexpr int kDefaultFPS = 10;
    static constexpr unsigned long kDefaultResCode = 1000;
    // The wing's drawings are shared by every resource under this code.
    static constexpr unsigned long kWingResCode = 1000;
    static constexpr int kDefaultPartId = 5;
    // With the special flag a weapon shown standing or running in war uses this id.
    static constexpr int kSpecialWeaponId = 2;
    static constexpr int kDefaultAction = 1;
    static constexpr int kDefaultRenderDir = 2;
    static constexpr int kFirstExtendedAction = 17;
    static constexpr int kVariantBase = 100;
    static constexpr float kDefaultHeight = 100;
    // After a change of look the height is measured again on this many queries.
    static constexpr int kBoundChecks = 5;
    static constexpr const char* kShadowImage = "assets/shadow/War.png";
    static constexpr const char* kCharaFolder = "chara";
    // Longest animation or action name the naming scheme makes.
    static constexpr size_t kNameSize = 128;
    static constexpr size_t kActionNameSize = 32;

    CRenderObj();
    ~CRenderObj() override;

    void Init() override;
    void SetDir(CHARDIR dir) override;
    void Stop() override;
    bool IsInBound(int px, int py) override;
    void Update(float dt) override;
    void SetWarFlag(bool war) override;
    void SetSpecialFlag(bool special) override;
    void SetGlobalScale(float scale) override;

    // Look.
    void SetResCode(int type, unsigned long code);
    void SetPart(int part, unsigned long id);
    void RemovePart(int part);
    int GetPartID(int part) const;
    unsigned long GetResCode() const { return resCode; }
    int GetResType() const { return resType; }
    void SetSpot(int sx, int sy);
    void GetSpot(int& sx, int& sy) const;
    void SetDirForce(CHARDIR dir);
    void SetDirFlag() {}

    // Actions and playback.
    void SetActionBase(int a);
    void SetActionNoLogic(int a, bool loop);
    void SetFPS(int value);
    void ResetFPS() { SetFPS(kDefaultFPS); }
    int GetFPS() const { return fps; }
    void SetFPSTimes(float factor);
    void SetFPSTimesLast(float factor, float seconds);
    void Pause();
    void Resume();
    void SetFrames(int frame);
    int GetFrames();
    void SetFrameBound(int from, int to);

    // Colour and visibility.
    void SetColor(int r, int g, int b);
    void ResetColor() { SetColor(255, 255, 255); }
    void SetColorAdd(int r, int g, int b);
    void ResetColorAdd();
    void SetHSLColor(float h, float s, float l);
    void ResetHSLColor();
    void SetAlpha(float a);
    float GetAlpha() const { return alpha; }
    void SetPartColor(int, const engine::Color4B&, bool, int) {}
    void FadeOut(float seconds);
    void SetShadowVisible(bool visible);
    void SetScale(float sx, float sy);
    void GetScale(double& sx, double& sy) const;
    float GetGlobalScale() const { return globalScale; }
    void SetRot(float r) { rotation = r; }
    engine::Node* GetBodyLayer() const { return bodyLayer.get(); }
    void addToBodyLayer(engine::Node* child, int z);

    // Bounds, in the body layer's space.
    void GetBoundBox(double& minX, double& minY, double& maxX, double& maxY) const;
    float GetObjHeight();
    float GetObjWidth() const;
    bool IsInBoundByViewPoint(engine::Vec2 point);

    void CopyRenderState(CRenderObj* src, bool withFrames);
    // Drops the drawing nodes and every frame-sheet reference; the object may be destroyed later.
    void Destroy();

    // Writes the name of the action drawn for `code` and returns the code it stands for; with
    // fallback, the basic action drawn when the variant has no drawings.
    static int GetActionStr(char* buffer, size_t size, int code, bool fallback);
    // The action's own name ("stand" ... "hit2"), empty outside 0-16.
    static const char* actionName(int action);
    static const char* partName(int part);
    static const char* resTypeName(int type);
    // Rebuilds every part's animation from the current look (run by Update when resDirty).
    void UpdateActionRes();

    engine::Sprite* partSprite(int part) const { return partSprites[part].get(); }
    engine::Sprite* shadowSprite() const { return shadow.get(); }
    bool isResDirty() const { return resDirty; }
    bool isFlipped() const { return flipX; }
    int GetRenderDir() const { return renderDir; }
    int GetTotalFrames() const { return totalFrames; }
    bool isEndSignalled() const { return callRef && callRef->ended; }
    bool isFading() const { return fading; }
    const char* partPlistName(int part) const { return partPlist[part]; }

    float globalScale = 1.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    float drawScaleX = 1.0f, drawScaleY = 1.0f;
    float rotation = 0;
    float alpha = 1.0f;
    bool explicitLoop = false;
    bool loopFlag = false;
    bool resDirty = true;
    bool framesSet = false;
    int32_t startFrame = 0;
    bool frameBoundSet = false;
    int32_t frameFrom = -1, frameTo = -1;
    int32_t totalFrames = 0;
    int32_t fps = kDefaultFPS;
    float playTime = 0;
    bool flipX = false;
    engine::RefPtr<CCallRefObj> callRef;
    int32_t resType = RES_PLAYER;
    uint32_t resCode = kDefaultResCode;
    std::array<int32_t, kPartCount> partIds{kDefaultPartId, kDefaultPartId, kDefaultPartId, -1};
    int32_t action = kDefaultAction;
    int32_t renderDir = kDefaultRenderDir;
    int32_t spotX = 240, spotY = 325;
    float fadeElapsed = 0, fadeDuration = 0;
    bool fading = false;
    engine::RefPtr<engine::Node> bodyLayer;
    std::array<engine::RefPtr<engine::Sprite>, kPartCount> partSprites;
    std::array<engine::RefPtr<engine::Action>, kPartCount> partActions;
    engine::RefPtr<engine::Sprite> shadow;
    float fpsTimesLeft = 0;
    int32_t boundChecks = 0;
    float cachedHeight = kDefaultHeight;
    CLoadMgr::PlistName partPlist[kPartCount] = {};

protected:
    // The drawn direction and mirroring of a direction for the current resource type and war flag.
    void applyRenderDir(CHARDIR dir);
    // Wing in front when seen from behind, for an unarmoured player; nothing for anyone else.
    void reorderParts();

private:
    void createNodes();
    void showShadowPicture();
    void hidePart(int part);
    void releasePlist(int part);
    // The part's animation for the current look, with the code its name stands for; null if none.
    engine::Animation* findPartAnimation(int part, int& usedAction);
    engine::Action* makePlayback(int part, engine::Animation* animation);
    // The part's previous playback when it had the looping form (speed, repeat, frames) and only
    // this object still holds it; null otherwise.
    engine::Animate* reusableLoopingPlayback(int part) const;
    // That playback set up afresh for the animation, as makePlayback would make it; null when
    // there is none to reuse.
    engine::Action* replayLooping(int part, engine::Animation* animation, float delayPerUnit);
    void placePart(int part, int usedAction);
    void applyDrawScale();
    engine::Speed* playbackOf(int part) const;
};
