#pragma once
// Per-resource drawing data of the characters: the frames per second of every action (defaults
// and per-resource specials), the scale of every part's drawings and the reference point of every
// resource's frame images, kept in "assets/data/fps_info.bin".

#include "FrameWork/FW_Util/DataWriteBuff.h"
#include "FrameWork/FW_Util/TaggedFile.h"
#include "engine/base/Geometry.h"

#include <cstdint>
#include <map>

class CCharaResInfoMgr {
public:
    static constexpr const char* kFileTag = "FPSInfo";
    // 1: frame rates only; 2: and part scales; 3: and reference points.
    static constexpr int kNewestVersion = 3;
    static constexpr const char* kFilePath = "assets/data/fps_info.bin";
    static constexpr int kDefaultFPS = 10;
    static constexpr int kDefaultScalePercent = 100;
    static constexpr float kDefaultSpotX = 240;
    static constexpr float kDefaultSpotY = 325;

    // Created on first use, which loads the file.
    static CCharaResInfoMgr* getInstance();
    static void destroyInstance();

    CCharaResInfoMgr() = default;
    CCharaResInfoMgr(const CCharaResInfoMgr&) = delete;
    CCharaResInfoMgr& operator=(const CCharaResInfoMgr&) = delete;

    // Reads the file through the file utilities; a missing or foreign file leaves defaults only.
    void LoadFPSInfo();
    // Writes the file relative to the working directory; false when it cannot be written.
    bool SaveFPSInfo() const;
    DataFileResult LoadFromBytes(const void* data, unsigned size);
    CDataWriteBuff SaveToBytes() const;

    // Keys: resType in the top 4 bits, the code's low 16 bits, the action's low 12 bits.
    static int32_t GenFPSID(int resType, unsigned long resCode, int action);
    static int64_t GenSpotID(int resType, unsigned long resCode);
    // The frame-rate key below; part id, part and drawn direction (4 bits each) above it.
    static int64_t GenScaleID(int resType, unsigned long resCode, int part, int partId, int action, int dir);

    // The resource's own rate, else the action's default rate, else kDefaultFPS.
    int GetActionFPS(int action, int resType, unsigned long resCode) const;
    void SetActionFPS(int action, int fps);
    // A special equal to the action's default is removed rather than stored.
    void SetSpecialFPS(int resType, unsigned long resCode, int action, int fps);
    // Stores an entry under its key as it stands (tools copying a file keep every entry).
    void SetFPSEntry(int32_t key, int fps) { _fps[key] = fps; }

    // Percent; attack and skill fall back to their first variant's entry; else 100.
    int GetResScale(int resType, unsigned long resCode, int part, int partId, int action, int dir) const;
    void SetResScale(int resType, unsigned long resCode, int part, int partId, int action, int dir, int percent);
    void ResetAllResScale() { _scales.clear(); }

    engine::Vec2 GetResSpot(int resType, unsigned long resCode) const;
    void SetResSpot(int resType, unsigned long resCode, engine::Vec2 point);

    const std::map<int32_t, int32_t>& fpsEntries() const { return _fps; }
    const std::map<int64_t, int32_t>& scaleEntries() const { return _scales; }
    const std::map<int64_t, engine::Vec2>& spotEntries() const { return _spots; }

private:
    std::map<int32_t, int32_t> _fps;
    std::map<int64_t, int32_t> _scales;
    std::map<int64_t, engine::Vec2> _spots;
};
