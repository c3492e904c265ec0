/*
 * Plays a composition as a timeline in milliseconds. Each update starts the nodes that are due,
 * advances the running ones and counts those that have ended; when all have ended the effect
 * either restarts or reports itself finished. A node refers to its simple effect by identifier and
 * looks it up again each frame, since it may vanish by itself. Controls record a start and a
 * target when they begin and are then interpolated into the node's current look. Set the data
 * first, then the other settings, then start, because setting the data resets most settings.
 */
#include "FrameWork/FW_Effect/CAdvEffect.h"

#include "FrameWork/FW_Effect/CAdvEffMgr.h"
#include "FrameWork/FW_Effect/CSimpleEffMgr.h"
#include "FrameWork/FW_Effect/CSimpleEffect.h"
#include "FrameWork/FW_FrameWork/CLayerManager.h"

namespace {

// A number is drawn only for a value that is random, so that adding randomness to one field
// leaves the draws of the others as they were.
int32_t nextRandom() { return CAdvEffMgr::getInstance()->NextRandom(); }

// RangedValue would return min in both skipped cases, so leaving out the draw changes the random
// sequence but not the result.
int ranged(int min, int max) { return max == 0 || max == min ? min : CAdvEffMgr::RangedValue(min, max, nextRandom()); }

int spread(int base, int amount) { return amount == 0 ? base : CAdvEffMgr::SpreadValue(base, amount, nextRandom()); }

// start + (target - start) x t, truncated.
int between(const int (&values)[2], double t) { return int(values[0] + (double(values[1]) - values[0]) * t); }

// Widened before multiplying: 30,000,000 ms at 100 percent passes through 3,000,000,000, which an
// int cannot hold. Fractions are cut, so 50 percent of 333 is 166.
int percentOf(int duration, int percent) { return int(int64_t{duration} * percent / 100); }

CSimpleEffect* simpleEffect(int64_t id) { return CSimpleEffMgr::getInstance()->GetEffect(id); }

} // namespace

CAdvEffect::CAdvEffect() { init(); }

CAdvEffect::~CAdvEffect() = default;

// ---- starting and ending

void CAdvEffect::SetAdvEffData(const AdvEffData* data)
{
    // Must come before the data changes, while the node states still name the old simple effects
    // to be ended.
    End();
    m_exec.data = data;
    // Keeps the composition alive if the table drops it during play. For data that no shared_ptr
    // owns this is null, and the caller must keep the data alive.
    m_dataHold = data ? data->weak_from_this().lock() : nullptr;
    ResetNodes();
}

void CAdvEffect::ResetNodes()
{
    m_exec.elapsed = 0;
    m_exec.finishedNodes = 0;
    const size_t count = m_exec.data ? m_exec.data->nodes.size() : 0;
    // UpdateAdvEffect walks the composition's nodes and these states with one index, so both lists
    // must keep the same length.
    m_exec.nodes.resize(count);
    for (size_t i = 0; i < count; ++i) {
        AENodeExecInfo& node = m_exec.nodes[i];
        // Kept capacity: a looping effect's restarts allocate nothing.
        std::vector<AECtrlExecInfo> ctrls = std::move(node.ctrls);
        ctrls.assign(m_exec.data->nodes[i].ctrls.size(), AECtrlExecInfo{});
        // This forgets the simple effect's identifier without ending it, so running nodes must be
        // ended before a reset.
        node = AENodeExecInfo{};
        node.ctrls = std::move(ctrls);
    }
}

void CAdvEffect::StartToLayer(int layer)
{
    m_started = true;
    CLayerManager::instance()->AddToLayer(layer, this, 0);
}

void CAdvEffect::StartToNode(engine::Node* node)
{
    m_started = true;
    if (node)
        node->addChild(this);
}

void CAdvEffect::EndNode(AENodeExecInfo& node)
{
    // The identifier is already -1 when RunNode found the simple effect gone; then there is
    // nothing left to end.
    if (node.effectId != -1)
        CSimpleEffMgr::getInstance()->EndSimpleEff(node.effectId);
    node.effectId = -1;
    node.ended = true;
}

void CAdvEffect::EndAllNodes()
{
    for (AENodeExecInfo& node : m_exec.nodes)
        if (node.started && !node.ended)
            EndNode(node);
}

// The composition, loop flag, position type and z type survive, so the effect can be started
// again. Direction, scale, rotation and position return to their defaults and must be set anew.
void CAdvEffect::End()
{
    EndAllNodes();
    ResetNodes();
    m_started = false;
    m_finished = false;
    m_dir = kDefaultDir;
    m_globalScale = m_scaleX = m_scaleY = 1.0f;
    m_rotation = 0;
    setRotation(0);
    ApplyScale();
    m_x = m_y = 0;
    m_lastX = m_lastY = -1;
    stopAllActions();
    removeFromParent();
}

int64_t CAdvEffect::GetNodeEffectId(size_t node) const
{
    return node < m_exec.nodes.size() ? m_exec.nodes[node].effectId : -1;
}

// ---- settings

void CAdvEffect::SetDir(int dir) { m_dir = dir; }

void CAdvEffect::SetLoopState(bool loop) { m_loop = loop; }

void CAdvEffect::SetPos(int x, int y)
{
    // Only noted here; the next Update does the placing, and the dirty flag forces it once.
    m_x = x;
    m_y = y;
    m_posDirty = true;
}

void CAdvEffect::SetPosType(int type)
{
    m_posType = type;
    m_posDirty = true;
}

void CAdvEffect::SetZType(int type)
{
    m_zType = type;
    ApplyZOrder();
}

void CAdvEffect::SetGlobalScale(float scale)
{
    m_globalScale = scale;
    ApplyScale();
}

void CAdvEffect::SetScale(float scale) { SetScaleEx(scale, scale); }

void CAdvEffect::SetScaleEx(float scaleX, float scaleY)
{
    m_scaleX = scaleX;
    m_scaleY = scaleY == 0 ? scaleX : scaleY;
    ApplyScale();
}

void CAdvEffect::SetRotation(float degrees)
{
    m_rotation = degrees;
    setRotation(degrees);
}

void CAdvEffect::ApplyScale()
{
    // The two factors are kept apart so that either can change without losing the other: an own
    // scale of 2 under a global scale of 0.5 shows as 1.
    m_realScaleX = m_scaleX * m_globalScale;
    m_realScaleY = m_scaleY * m_globalScale;
    setScale(m_realScaleX, m_realScaleY);
}

void CAdvEffect::ApplyZOrder()
{
    effectplacement::applyZOrder(*this, m_zType, m_y);
}

void CAdvEffect::PosUpdate(bool force)
{
    if (!effectplacement::place(*this, m_posType, m_x, m_y, m_lastX, m_lastY, force))
        return;
    // Only this z type is ordered again after a placement; the others keep the order SetZType gave
    // them.
    if (m_zType == Z_BY_Y)
        ApplyZOrder();
}

// ---- the timeline

void CAdvEffect::Update(float seconds)
{
    if (!m_started || !m_exec.data)
        return;
    // Whole milliseconds only: a frame of 0.0167 s advances the timeline by 16.
    UpdateAdvEffect(int(seconds * 1000.0f));
    PosUpdate(m_posDirty);
    m_posDirty = false;
}

void CAdvEffect::UpdateAdvEffect(int ms)
{
    m_exec.elapsed += ms;
    // Counted afresh each frame: nodes that ended earlier are added below, and one that ends in
    // this frame is added by RunNode, so none counts twice.
    m_exec.finishedNodes = 0;
    const std::vector<AdvEffNodeData>& nodes = m_exec.data->nodes;
    for (size_t i = 0; i < nodes.size(); ++i) {
        AENodeExecInfo& node = m_exec.nodes[i];
        if (!node.started) {
            // A node starts with its own clock at 0 and first runs in the next update, however
            // late the frame was. With a start of 100 and frames at 96 and 112, it starts at 112.
            if (m_exec.elapsed >= nodes[i].base.start)
                StartNode(nodes[i], node);
        } else if (node.ended) {
            ++m_exec.finishedNodes;
        } else {
            RunNode(nodes[i], node, ms);
        }
    }
    // A composition without nodes passes this test at once and finishes on its first update.
    if (m_exec.finishedNodes < int(nodes.size()))
        return;
    // A looping effect starts over from time 0 and draws its random values again. It does not set
    // m_finished, so the manager does not remove it on its own.
    if (m_loop) {
        EndAllNodes();
        ResetNodes();
        return;
    }
    // This stops the timeline but leaves the object with its parent until End is called.
    m_finished = true;
    m_started = false;
}

void CAdvEffect::StartNode(const AdvEffNodeData& data, AENodeExecInfo& node)
{
    const AdvEffNodeBaseData& base = data.base;
    // The order of the draws from here on decides what a given seed produces; moving one changes
    // the values after it.
    node.x = spread(base.x, base.spreadX);
    node.y = spread(base.y, base.spreadY);
    CSimpleEffMgr* simple = CSimpleEffMgr::getInstance();
    node.effectId = simple->StartSimpleEffAttach(base.effect, this, node.x, node.y, m_dir, base.loop != 0, base.fps,
                                                 CSimpleEffect::Z_BEHIND, true, 0);
    simple->SetEffectDir(node.effectId, m_dir);
    node.red = ranged(base.red, base.redMax);
    node.green = ranged(base.green, base.greenMax);
    node.blue = ranged(base.blue, base.blueMax);
    node.alpha = ranged(base.alpha, base.alphaMax);
    // Both axes share one upper bound but draw separately. With scaleX 50, scaleY 100 and scaleMax
    // 200, x falls in 50 to 199 and y in 100 to 199.
    if (base.scaleMax != 0) {
        node.scaleX = ranged(base.scaleX, base.scaleMax);
        node.scaleY = ranged(base.scaleY, base.scaleMax);
    } else {
        node.scaleX = base.scaleX;
        node.scaleY = base.scaleY;
    }
    if (node.scaleY == 0)
        node.scaleY = node.scaleX;
    node.rotation = ranged(base.rotation, base.rotationMax);
    // If no simple effect could be started, the node still counts as started and the next RunNode
    // ends it.
    if (CSimpleEffect* effect = simpleEffect(node.effectId)) {
        effect->SetColor(node.red, node.green, node.blue);
        // Node values stay whole numbers: alpha 51 of 255 becomes 0.2 here, and a scale of 150
        // percent becomes 1.5.
        effect->SetAlpha(float(node.alpha) / 255.0f);
        effect->SetScaleEx(float(node.scaleX) / 100.0f, float(node.scaleY) / 100.0f);
        effect->SetRotation(float(node.rotation));
    }
    node.started = true;
    node.ended = false;
    node.elapsed = 0;
    node.duration = base.duration;
    for (AECtrlExecInfo& ctrl : node.ctrls)
        ctrl = AECtrlExecInfo{};
}

void CAdvEffect::RunNode(const AdvEffNodeData& data, AENodeExecInfo& node, int ms)
{
    node.elapsed += ms;
    for (size_t c = 0; c < node.ctrls.size(); ++c) {
        AECtrlExecInfo& ctrl = node.ctrls[c];
        // A control that begins in this frame gets its elapsed time from BeginCtrl, so the frame's
        // ms must not be added again.
        if (ctrl.state == AECtrlExecInfo::WAITING) {
            const int startMs = percentOf(node.duration, data.ctrls[c].start);
            if (node.elapsed >= startMs)
                BeginCtrl(data.ctrls[c], node, ctrl, startMs);
        } else if (ctrl.state == AECtrlExecInfo::RUNNING) {
            ctrl.elapsed += ms;
        }
    }
    // A node whose simple effect is gone (a one-shot that finished, art that was missing) has
    // ended; otherwise every running control is applied to it.
    if (CSimpleEffect* effect = simpleEffect(node.effectId)) {
        // Applied in list order: when two running controls drive the same value, the later one
        // wins.
        for (AECtrlExecInfo& ctrl : node.ctrls)
            if (ctrl.state == AECtrlExecInfo::RUNNING)
                ApplyCtrl(effect, node, ctrl);
    } else {
        node.ended = true;
        node.effectId = -1;
    }
    // Tested after the controls were applied, so one that ends at 100 percent still reaches its
    // target in the frame that passes the node's duration.
    if (node.elapsed > node.duration || node.ended) {
        EndNode(node);
        ++m_exec.finishedNodes;
    }
}

void CAdvEffect::BeginCtrl(const AdvEffNodeCtrlData& data, AENodeExecInfo& node, AECtrlExecInfo& ctrl, int startMs)
{
    const auto& p = data.params;
    ctrl.state = AECtrlExecInfo::RUNNING;
    ctrl.type = data.type;
    // Time already past the start is carried over. In a 1000 ms node a control from 20 to 70
    // percent starts at 200 and lasts 500; if it begins at 208, it has 8 ms behind it.
    ctrl.elapsed = node.elapsed - startMs;
    ctrl.length = percentOf(node.duration, data.end) - startMs;
    switch (data.type) {
    case AE_CTRL_MOVE:
        // Starting from the node's current values lets one control continue where another left
        // off. The target is a position like the node's own, not an offset: params 100, 0, 20, 0
        // give an x from 91 to 110 and a y of exactly 0.
        ctrl.x[0] = node.x;
        ctrl.y[0] = node.y;
        ctrl.x[1] = spread(p[0], p[2]);
        ctrl.y[1] = spread(p[1], p[3]);
        break;
    case AE_CTRL_TINT:
        ctrl.red[0] = node.red;
        ctrl.green[0] = node.green;
        ctrl.blue[0] = node.blue;
        // The first three parameters are the target colour and the next three its upper bounds,
        // where 0 means not random.
        ctrl.red[1] = ranged(p[0], p[3]);
        ctrl.green[1] = ranged(p[1], p[4]);
        ctrl.blue[1] = ranged(p[2], p[5]);
        break;
    case AE_CTRL_ALPHA:
        ctrl.alpha[0] = node.alpha;
        ctrl.alpha[1] = ranged(p[0], p[1]);
        break;
    case AE_CTRL_SCALE:
        ctrl.scaleX[0] = node.scaleX;
        ctrl.scaleY[0] = node.scaleY;
        ctrl.scaleX[1] = ranged(p[0], p[2]);
        ctrl.scaleY[1] = ranged(p[1], p[2]);
        // As in StartNode, a y scale of 0 takes the x scale.
        if (ctrl.scaleY[1] == 0)
            ctrl.scaleY[1] = ctrl.scaleX[1];
        break;
    case AE_CTRL_ROTATE:
        ctrl.rotation[0] = node.rotation;
        ctrl.rotation[1] = ranged(p[0], p[1]);
        break;
    default:
        // Checked when the file is loaded: a type this code does not know changes nothing.
        ctrl.state = AECtrlExecInfo::DONE;
        break;
    }
}

void CAdvEffect::ApplyCtrl(CSimpleEffect* effect, AENodeExecInfo& node, AECtrlExecInfo& ctrl)
{
    // Clamped so that t cannot pass 1: 312 of 300 ms counts as 300. The control is still applied
    // below this one last time, which leaves the exact target.
    if (ctrl.elapsed >= ctrl.length) {
        ctrl.elapsed = ctrl.length;
        ctrl.state = AECtrlExecInfo::DONE;
    }
    // A control that takes no time (its end at or before its start) sets its target at once
    // instead of dividing by zero.
    const double t = ctrl.length > 0 ? double(ctrl.elapsed) / ctrl.length : 1.0;
    switch (ctrl.type) {
    case AE_CTRL_MOVE:
        // The result is stored in the node too, because later controls take their start from it.
        // Moving from 100 to 200, 125 of 500 ms gives t = 0.25 and x = 125.
        node.x = between(ctrl.x, t);
        node.y = between(ctrl.y, t);
        effect->SetPos(node.x, node.y);
        break;
    case AE_CTRL_TINT:
        node.red = between(ctrl.red, t);
        node.green = between(ctrl.green, t);
        node.blue = between(ctrl.blue, t);
        effect->SetColor(node.red, node.green, node.blue);
        break;
    case AE_CTRL_ALPHA:
        node.alpha = between(ctrl.alpha, t);
        effect->SetAlpha(float(node.alpha) / 255.0f);
        break;
    case AE_CTRL_SCALE:
        node.scaleX = between(ctrl.scaleX, t);
        node.scaleY = between(ctrl.scaleY, t);
        effect->SetScaleEx(float(node.scaleX) / 100.0f, float(node.scaleY) / 100.0f);
        break;
    case AE_CTRL_ROTATE:
        // Plain interpolation of the number: 350 to 10 turns back through 180 rather than on
        // across 360.
        node.rotation = between(ctrl.rotation, t);
        effect->SetRotation(float(node.rotation));
        break;
    default:
        break;
    }
}
