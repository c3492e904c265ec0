#pragma once
// The loader facade of the scripts and the native code: resource names to pack keys, property
// lists and frame animations, the background image queue, removal of frames, animations and
// textures, and the per-frame update scripts.

#include "FrameWork/FW_Loader/CScheduleMgr.h"

#include <functional>
#include <string>

namespace engine {
class Animation;
class SpriteFrame;
} // namespace engine

class CLoadMgr {
public:
    // Where callers keep the name of the property list an animation holds a reference on.
    static constexpr size_t kPlistNameSize = 64;
    using PlistName = char[kPlistNameSize];
    // Queues the picture of a map, whole (tile -1, -1) or the block around a tile, for
    // background loading; the game map provides it.
    using MapImageQueue = std::function<void(int mapId, int tileCol, int tileRow, bool start)>;

    static CLoadMgr* getInstance();
    static void destroyInstance();

    // Adds the package's "assets/" folder to the search paths and takes the image queue.
    void Init();
    // Drops the update scripts.
    void Destroy();
    // Runs the update scripts (once per frame).
    void Update();
    void AddUpdateScript(const std::string& name, int callback);
    void RemoveUpdateScript(const std::string& name);

    // Queues an image by its pack key (or its substitute's); true also when it is already cached.
    bool AddAsynImage(const std::string& path);
    // Queues the texture of a property list.
    bool AddAsynPlist(const std::string& plist);
    void AddAsynMap(int mapId);
    void LoadMapByTilePos(int mapId, int tileX, int tileY, bool flag);
    void setMapImageQueue(MapImageQueue queue) { m_mapImageQueue = std::move(queue); }
    // One image into the texture cache, outside the queue.
    bool LoadImageAsyn(const std::string& path);
    // A new load also puts the next release pass a full interval away.
    void StartAsynLoad(int callback = -1, bool force = false);
    void ClearAsynQueue();
    void setAsynLuaDelegate(int callback);

    // Loads the frames of a packed list and references it (resident: until RemovePlist).
    bool LoadPlist(const std::string& plist, bool resident = true);
    // Ends the list's residence; true when the list is packed.
    bool RemovePlist(const std::string& plist);
    void RemovePlistFrame(const std::string& plist, bool removeTexture = true, bool byFrameNames = false);
    void RemovePlistTexture(const std::string& plist);
    void RemoveImageTexture(const std::string& key);
    // Every texture whose name contains the key (a folder, say), packed or loose.
    void RemoveTexturesByKey(const std::string& key);
    // A release pass without force, then the textures only the cache holds. The flag is accepted
    // for the scripts.
    void ReleaseResourse(bool flag);

    bool IsFileExist(const std::string& path) const;
    bool IsResFileExist(const std::string& path) const;
    std::string GetResFilePath(const std::string& path) const;
    std::string GetSecondResFileName(const std::string& path) const;
    int GetResTag(const std::string& path) const;
    // The texture of a list: the list's name with ".pvr.ccz" (effects and characters) or ".png",
    // else the metadata's texture beside the list; empty when none exists.
    std::string GetPlistRelativeFilePath(const std::string& plist) const;
    std::string GetFullPath(const std::string& name) const;
    std::string StripName(const std::string& path) const;
    std::string StripPlistName(const std::string& path) const;

    bool HasAnimationInCache(const std::string& name) const;
    bool HasFrameInCache(const std::string& name) const;
    bool HasPlistInFrameCache(const std::string& plist) const;
    bool HasPlistInTextureCache(const std::string& plist) const;
    void printTex(int) const {}

    // The frame animation `name` of the list "folder/name.plist" (or, allowed a substitute, of
    // the substitute list, named after it). The list named in `plist` is released first; the list
    // now referenced is written there. Null when no list or no frame is found.
    engine::Animation* GetAnimation(const std::string& name, const std::string& folder, PlistName& plist,
                                    bool allowSubstitute);
    // The same for a name in a character buffer (a name built every time a character changes
    // its look): the cached case allocates nothing.
    engine::Animation* GetAnimation(const char* name, const std::string& folder, PlistName& plist,
                                    bool allowSubstitute);
    // Drops the reference the kept list name holds, and empties the name.
    void ReleasePlistName(PlistName& plist);
    // The cached frame of the formatted name (at most 255 characters).
    engine::SpriteFrame* GetFrameWithFormat(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    // The name a list has in the reference list: its path relative to the asset folder.
    static std::string plistRefName(const std::string& plist);

private:
    CLoadMgr() = default;
    bool loadFrames(const std::string& plist, const std::string& key) const;
    static bool keepPlistName(PlistName& plist, const std::string& name);
    static void plistRefNameInto(const std::string& plist, std::string& out);

    // GetAnimation's names, kept between calls (main thread only) so they keep their capacity.
    std::string m_scratchName, m_scratchListPath, m_scratchRefName;

    CScheduleMgr m_schedule;
    MapImageQueue m_mapImageQueue;
};
