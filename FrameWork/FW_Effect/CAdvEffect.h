#pragma once
// A running advanced effect: it shows nothing itself, it starts the simple effects of its
// composition's nodes as its own children at their times, animates them through the nodes'
// controls and ends them when their time is up. Placed on the map (following the camera) or in
// a parent node's coordinates, like a simple effect.

#include "FrameWork/FW_Effect/AdvEffData.h"
#include "FrameWork/FW_Effect/EffectPlacement.h"
#include "engine/scene/Sprite.h"

#include <cstdint>
#include <memory>
#include <vector>

class CSimpleEffect;

// One control of a running node.
struct AECtrlExecInfo {
    enum State { WAITING = 0, RUNNING = 1, DONE = 2 };
    int state = WAITING;
    int elapsed = 0;
    int length = 0;
    int type = 0;
    // The start (0) and target (1) values of the control's type.
    int x[2] = {};
    int y[2] = {};
    int red[2] = {};
    int green[2] = {};
    int blue[2] = {};
    int alpha[2] = {};
    int scaleX[2] = {};
    int scaleY[2] = {};
    int rotation[2] = {};
};

// One node of a running advanced effect, with the looks its simple effect has now.
struct AENodeExecInfo {
    int64_t effectId = -1;
    bool started = false;
    bool ended = false;
    int elapsed = 0;
    int duration = 0;
    int x = 0;
    int y = 0;
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 0;
    // Percent.
    int scaleX = 0;
    int scaleY = 0;
    int rotation = 0;
    std::vector<AECtrlExecInfo> ctrls;
};

struct AEExecInfo {
    const AdvEffData* data = nullptr;
    int elapsed = 0;
    int finishedNodes = 0;
    std::vector<AENodeExecInfo> nodes;
};

class CAdvEffect : public engine::Sprite {
public:
    static constexpr int kDefaultDir = 2;
    enum PosType { POS_MAP = effectplacement::kPosMap, POS_PARENT = effectplacement::kPosParent };
    enum ZType { Z_BY_Y = effectplacement::kZByY, Z_BEHIND = effectplacement::kZBehind, Z_TOP = effectplacement::kZTop };

    CAdvEffect();
    ~CAdvEffect() override;

    // Ends the effect, then prepares one empty node state per node. A composition of the data
    // manager's table is kept alive while the effect holds it.
    void SetAdvEffData(const AdvEffData* data);
    void StartToLayer(int layer);
    void StartToNode(engine::Node* node);
    void SetDir(int dir);
    void SetLoopState(bool loop);
    void SetPos(int x, int y);
    void SetPosType(int type);
    void SetZType(int type);
    void SetGlobalScale(float scale);
    void SetScale(float scale);
    // scaleY 0 means the same as scaleX.
    void SetScaleEx(float scaleX, float scaleY);
    void SetRotation(float degrees);
    // Once per frame: the timeline, then the placement.
    void Update(float seconds);
    bool IsFinish() const { return m_finished; }
    // Ends the running nodes' simple effects, resets the settings and leaves the parent.
    void End();
    // The nodes run on the timeline of the manager; the effect has nothing of its own to pause.
    void Pause() {}
    void Resume() {}

    // For the manager and tests.
    bool IsStarted() const { return m_started; }
    int GetDir() const { return m_dir; }
    bool IsLoop() const { return m_loop; }
    void GetPos(int& x, int& y) const
    {
        x = m_x;
        y = m_y;
    }
    int GetPosType() const { return m_posType; }
    int GetZType() const { return m_zType; }
    float GetGlobalScale() const { return m_globalScale; }
    const AEExecInfo& GetExecInfo() const { return m_exec; }
    // The simple-effect identifier of node i, or -1.
    int64_t GetNodeEffectId(size_t node) const;

private:
    void UpdateAdvEffect(int ms);
    void StartNode(const AdvEffNodeData& data, AENodeExecInfo& node);
    void RunNode(const AdvEffNodeData& data, AENodeExecInfo& node, int ms);
    void BeginCtrl(const AdvEffNodeCtrlData& data, AENodeExecInfo& node, AECtrlExecInfo& ctrl, int startMs);
    void ApplyCtrl(CSimpleEffect* effect, AENodeExecInfo& node, AECtrlExecInfo& ctrl);
    void EndNode(AENodeExecInfo& node);
    void EndAllNodes();
    void ResetNodes();
    void PosUpdate(bool force);
    void ApplyScale();
    void ApplyZOrder();

    bool m_started = false;
    bool m_finished = false;
    int m_dir = kDefaultDir;
    bool m_loop = false;
    float m_globalScale = 1.0f;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_realScaleX = 1.0f;
    float m_realScaleY = 1.0f;
    float m_rotation = 0;
    int m_x = 0;
    int m_y = 0;
    int m_posType = POS_MAP;
    int m_zType = Z_BY_Y;
    int m_lastX = -1;
    int m_lastY = -1;
    bool m_posDirty = false;
    AEExecInfo m_exec;
    std::shared_ptr<const AdvEffData> m_dataHold;
};
