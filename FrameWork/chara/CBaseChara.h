#pragma once
// A logic object with an identity (type and index), a footprint of occupied tiles and the
// movement orders (to a point or tile, straight or by path search). The render-side hooks are
// empty here; the render object and the character fill them.

#include "FrameWork/chara/CHARA_ID.h"
#include "FrameWork/chara/CLogicObj.h"

#include <cstdint>

class CBaseChara : public CLogicObj {
public:
    CBaseChara();
    ~CBaseChara() override;

    void Init() override;
    void Stop() override;
    void UpdateGrid() override;

    virtual bool RunTo(int, int, bool) { return false; }
    virtual bool RunToTile(int col, int row);
    virtual bool RunStraightToTile(int col, int row);
    virtual bool RunAStarToTile(int col, int row, bool option);
    virtual bool RunToPos(int px, int py);
    // The flag is for the character layer (whether a failed order still animates).
    virtual bool RunStraightToPos(int px, int py, bool animate);
    virtual bool RunAStarToPos(int px, int py, bool option);
    virtual void jumpTo(int, int, int) {}
    virtual void ResumeMove();
    virtual bool IsInBound(int, int) { return false; }
    virtual void Update(float dt);
    // Non-zero when the request was refused (the character layer's duplicate rule).
    virtual int SetAction(int, bool) { return 0; }
    virtual void SetWarFlag(bool);
    virtual void SetSpecialFlag(bool special) { specialFlag = special; }
    virtual void SetGlobalScale(float) {}

    void SetCharTypeID(int type) { charTypeID = type; }
    int GetCharTypeID() const { return charTypeID; }
    void SetIndex(long long i) { index = i; }
    long long GetIndex() const { return index; }
    CHARA_ID GetCharaID() const { return {charTypeID, index}; }
    bool IsEqual(int type, int64_t i) const { return charTypeID == type && index == i; }
    bool IsEqual(const CBaseChara* other) const { return other && IsEqual(other->charTypeID, other->index); }
    bool IsEqualCharType(int type) const { return charTypeID == type; }

    void SetGridBound(int colFrom, int rowFrom, int colTo, int rowTo);
    void GetGridBound(int& colFrom, int& rowFrom, int& colTo, int& rowTo) const;
    void SetUpdateGridState(bool state) { updateGridState = state; }
    bool GetUpdateGridState() const { return updateGridState; }
    void SetMask(bool m) { mask = m; }
    bool isMask() const { return mask; }
    void SetRenderLayer(int layer) { renderLayer = static_cast<uint8_t>(layer); }
    int GetRenderLayer() const { return renderLayer; }

    int32_t charTypeID = -1;
    int64_t index = -1;
    uint8_t renderLayer = 0;
    bool warFlag = false;
    bool specialFlag = false;
    bool updateGridState = true;
    int32_t gridColFrom = 0, gridColTo = 0;
    int32_t gridRowFrom = 0, gridRowTo = 2;
    bool mask = false;

private:
    // The destination notification of a path order: the tile of the path's last point.
    void sendPathDestination(const PointList& path);
};
