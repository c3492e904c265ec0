#pragma once
// The process-wide sprite frames by name, filled from sprite-sheet property lists (formats 0 to 3).

#include "engine/base/Ref.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/resources/SpriteSheet.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

class SpriteFrameCache {
public:
    static SpriteFrameCache& getInstance();
    static void destroyInstance();

    // Adds the frames of a list, once: the texture is the list's metadata "textureFileName" (or
    // "realTextureFileName") beside the list, else the list's own name with ".png". A later frame
    // of the same name replaces the earlier one. False, with nothing added, when the list is
    // missing or malformed or its texture cannot be loaded.
    bool addSpriteFramesWithFile(const std::string& plist);
    bool addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);

    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;
    // Forgets that the list was loaded (its frames stay), so the next add reads it again.
    void forgetSpriteFramesFile(const std::string& plist);
    // Removes the frames that came from the list (not same-named frames added since from elsewhere).
    void removeSpriteFramesFromFile(const std::string& plist);

    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    // True when a frame of that name existed.
    bool removeSpriteFrameByName(const std::string& name);
    void removeSpriteFrames();
    // Drops the frames that only the cache still holds.
    void removeUnusedSpriteFrames();
    size_t getSpriteFrameCount() const { return _frames.size(); }

private:
    struct Entry {
        RefPtr<SpriteFrame> frame;
        std::string file;
    };

    SpriteFrameCache() = default;
    std::string fileKey(const std::string& plist) const;
    bool loadSheet(const std::string& key, const std::string& plist, Texture2D* texture, const std::string& textureFile);
    void addFrames(const std::vector<SpriteSheetFrame>& frames, Texture2D* texture, const std::string& key);

    std::unordered_map<std::string, Entry> _frames;
    std::unordered_set<std::string> _loadedFiles;
};

} // namespace engine
