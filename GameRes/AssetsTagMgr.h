#pragma once
// Which sub-pack a resource belongs to, and which resource stands in while that pack is missing.

#include "GameRes/AssetsIndex.h"

#include <string>

class CAssetsTagMgr {
public:
    // Created on first use, reading the table from the storage's asset folder.
    static CAssetsTagMgr& instance();
    static void destroyInstance();

    // Reads pack_subpack.bin; false (the table then empty) when it is missing or damaged.
    bool init();
    bool init(const std::string& assetsFolder);

    // The tag of the first fragment (in table order) inside the path whose tag is above 1, else 1.
    int getTagByFileName(const std::string& path) const;
    // The first entry whose fragment is inside the path and has a substitute; tag 0 when none.
    ASSETS_TAG_INFO getResInfoByFileName(const std::string& path) const;
    void setAssetsTagValue(const std::string& fragment, int tag, const std::string& substitute);
    // Editing aid: writes the table below the resource folder ("QELTTest/assets/pack_subpack.bin").
    bool saveAssetsTagData();

    const assets::SubPackTable& getTable() const { return m_table; }

    // The same lookups on any table (the pack tool decides packs with them).
    static int tagInTable(const assets::SubPackTable& table, const std::string& path);
    static ASSETS_TAG_INFO resInfoInTable(const assets::SubPackTable& table, const std::string& path);

private:
    CAssetsTagMgr();

    assets::SubPackTable m_table;
    std::string m_basePath;
};
