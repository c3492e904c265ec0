#pragma once
// One frame-animated effect (a hit spark, an aura, a trail), played once or looping, at a map
// position that follows the camera or attached to a node. The node itself draws nothing: an inner
// sprite, its only child, shows the frames so that mirroring and the registration point never
// disturb the position, scale and rotation the callers set.

#include "FrameWork/FW_Loader/CLoadMgr.h"
#include "engine/base/Geometry.h"
#include "FrameWork/FW_Effect/EffectPlacement.h"
#include "engine/scene/Sprite.h"

namespace engine {
class DrawNode;
class Speed;
} // namespace engine
class CCallRefObj;

class CSimpleEffect : public engine::Sprite {
public:
    // The tag of the speed wrapper around the running animation.
    static constexpr int kSpeedActionTag = 255;
    static constexpr int kDefaultDir = 2;
    // Art exists for these resource directions only; 1, 4 and 7 mirror 3, 6 and 9.
    static constexpr int kSingleResDir = 2;

    enum PosType { POS_MAP = effectplacement::kPosMap, POS_PARENT = effectplacement::kPosParent };
    enum ZType { Z_BY_Y = effectplacement::kZByY, Z_BEHIND = effectplacement::kZBehind, Z_TOP = effectplacement::kZTop };
    enum BlendMode { BLEND_NORMAL = 0, BLEND_ADD = 1, BLEND_SCREEN = 2 };

    // Autoreleased and idle (no art, not started).
    static CSimpleEffect* create();
    CSimpleEffect();
    ~CSimpleEffect() override;

    // Adds the effect to a display layer (local z 0) or as a child of a node; it is then running.
    void StartToLayer(int layer);
    void StartToNode(engine::Node* node);
    // Releases the art, puts every setting back to its initial value and leaves the parent.
    void End();
    // Once per frame while started: speed and fade timers, the art when it changed, placement.
    void Update(float dt);

    // A new resource: registration point, single-direction flag and direction type reset; the art
    // is rebuilt on the next update.
    void SetEffectID(int id);
    int GetEffectID() const { return m_effId; }
    void SetDir(int dir);
    // Also makes the next SetDir apply even when the direction does not change.
    void SetDirType(int type);
    void SetLoopState(bool loop);
    // Negative plays backwards, 0 freezes on the range's first frame.
    void SetFPS(int fps);
    void SetFPSTimes(float factor);
    // The factor for that many seconds, then 1 again.
    void SetFPSTimesLast(float factor, float seconds);
    // Frames first..last (0-based, inclusive) from the next rebuild on.
    void SetFrameBound(int first, int last);
    void SetPos(int x, int y);
    void GetPos(int& x, int& y) const;
    void SetPosType(int type);
    void SetSpot(int x, int y);
    void GetSpot(int& x, int& y) const;
    void SetZType(int type);
    // 0 to 1.
    void SetAlpha(float alpha);
    // Alpha from startAlpha up to 1 over the time.
    void FadeIn(float seconds, float startAlpha);
    // Alpha from 1 down to endAlpha over the time.
    void FadeOut(float seconds, float endAlpha);
    void SetBlendMode(int mode);
    void SetColor(int r, int g, int b);
    void ResetColor();
    void SetHSLColor(float h, float s, float l);
    void ResetHSLColor();
    void SetRotation(float degrees);
    void SetScale(float scale);
    // scaleY 0 means the same as scaleX.
    void SetScaleEx(float scaleX, float scaleY);
    // The scale x the caller set, without the global scale.
    float GetScale() const { return m_scaleX; }
    void SetGlobalScale(float scale);
    // The scale the art was drawn at: the frames are shown at 1 / scale.
    void SetOrgScale(float scale);
    void Pause();
    void Resume();
    // A one-shot animation played to its end, or art that could not be found.
    bool IsFinish() const;
    // The drawn frame's box in the effect's own coordinates, origin truncated to whole pixels.
    engine::Rect GetRect() const;
    // The "size" of the referenced property list's metadata; false (0, 0) when there is none.
    bool GetResSize(int& width, int& height) const;
    void DrawSelBox(const engine::Rect& rect);
    void ShowSelBox(bool show, const engine::Rect& rect);

    // For the manager and tests.
    bool IsStarted() const { return m_started; }
    int GetDir() const { return m_dir; }
    int GetResDir() const { return m_resDir; }
    bool IsMirror() const { return m_mirror; }
    bool IsSingleDir() const { return m_singleDir; }
    int GetDirType() const { return m_dirType; }
    int GetFPS() const { return m_fps; }
    bool IsLoop() const { return m_loop; }
    float GetAlpha() const { return m_alpha; }
    int GetPosType() const { return m_posType; }
    int GetZType() const { return m_zType; }
    float GetGlobalScale() const { return m_globalScale; }
    float GetScaleY() const { return m_scaleY; }
    const char* GetPlistName() const { return m_plist; }
    engine::Sprite* GetInnerSprite() const { return m_sprite; }
    engine::Speed* GetSpeedAction() const;
    // Distinguishes the objects in the log line of a discarded object still held elsewhere.
    int GetSerial() const { return m_serial; }

private:
    void Reset();
    void ResUpdate();
    void PosUpdate(bool force);
    engine::Animation* FindAnimation();
    engine::Animation* LookUpAnimation(int resDir, bool allowSubstitute);
    void RunAnimation(engine::Animation* animation);
    void ApplyScale();
    void ApplyZOrder();
    void PlaceInnerSprite();
    void ReleasePlist();

    int m_dirType = 0;
    bool m_started = false;
    int m_effId = -1;
    int m_fps = 0;
    bool m_loop = false;
    int m_dir = kDefaultDir;
    bool m_forceDir = false;
    int m_resDir = kDefaultDir;
    bool m_singleDir = false;
    bool m_mirror = false;
    float m_globalScale = 1.0f;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_realScaleX = 1.0f;
    float m_realScaleY = 1.0f;
    int m_spotX = 240;
    int m_spotY = 325;
    float m_rotation = 0;
    int m_x = 0;
    int m_y = 0;
    float m_alpha = 1.0f;
    int m_posType = POS_MAP;
    int m_zType = Z_BY_Y;
    bool m_resDirty = true;
    int m_lastX = -1;
    int m_lastY = -1;
    bool m_posDirty = false;
    float m_fadeElapsed = 0;
    float m_fadeDuration = 0;
    bool m_fading = false;
    float m_fadeChange = 0;
    float m_fadeStart = 0;
    float m_fadeEnd = 0;
    // Negative while no temporary speed factor runs.
    float m_speedTimeLeft = -1.0f;
    engine::Sprite* m_sprite = nullptr;
    engine::DrawNode* m_selBox = nullptr;
    CCallRefObj* m_callRef = nullptr;
    CLoadMgr::PlistName m_plist = {};
    bool m_frameBound = false;
    int m_firstFrame = -1;
    int m_lastFrame = -1;
    int m_serial = 0;
};
