#pragma once
// The parallax backgrounds by id, loaded from "assets/data/parallax_info.bin", and the one
// parallax layer (on display layer 2) that shows the chosen background.

#include "FrameWork/FW_Effect/ParallaxData.h"

class ParallaxLayer;

class CParallaxDataMgr {
public:
    static CParallaxDataMgr* getInstance();
    // Takes the layer off the display and forgets the manager (process exit, tests).
    static void destroyInstance();
    CParallaxDataMgr() = default;
    ~CParallaxDataMgr();

    // Forgets every background, loads the file and makes sure the layer exists.
    bool Init();
    void Release();
    // Created on first use on display layer 2.
    ParallaxLayer* GetParallaxLayer();
    // The background's sprites replace the layer's; null only makes sure the layer exists.
    void SetParallaxLayerData(const ParallaxData* data);
    void SetParallaxLayerDataByIndex(int id);
    // False when there was no layer.
    bool ClearParallaxLayer();
    ParallaxData* GetParallaxData(int id) const;
    bool IsParallaxDataExsit(int id) const;
    int GetParallaxDataNum() const { return static_cast<int>(m_table.size()); }
    ParallaxData* ToolGetParallaxDataByIndex(int id) const { return GetParallaxData(id); }
    // The n-th in id order, null past the end.
    ParallaxData* ToolGetParallaxDataByOrder(int n) const;
    void AddDefaultData(int id, const std::string& name);
    // A copy of data under id (its id set to it), replacing any background there; null only removes.
    void SetParallaxData(int id, const ParallaxData* data);
    void DeleteParallaxData(int id);
    // An editing aid: the table at version 1 under the writable folder, which is searched first.
    bool SaveDataFile() const;

    // False (table empty) for a missing, empty or foreign file.
    bool LoadDataFile();
    const ParallaxTable& GetTable() const { return m_table; }

private:
    ParallaxTable m_table;
    ParallaxLayer* m_layer = nullptr;
};
