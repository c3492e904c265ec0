/*
 * Loads sprite sheets and keeps their frames by name, each entry remembering the file key of its
 * list. The addSpriteFramesWithFile overloads resolve the list to a full path and skip it if
 * already loaded; loadSheet then parses it, finds the texture and calls addFrames. That path is
 * both the mark in _loadedFiles and the tag in _frames, so removing a list's frames depends on
 * fileKey giving the same string later.
 */
#include "engine/resources/SpriteFrameCache.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/PropertyList.h"
#include "engine/resources/TextureCache.h"

namespace engine {

namespace {

SpriteFrameCache* g_frameCache = nullptr;

// Keeps the slash, so a file name can be appended directly: "ui/a.plist" gives "ui/", and a bare
// "a.plist" gives an empty string.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string withPngExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot counts only after the last slash: "v1.2/sheet" becomes "v1.2/sheet.png", while
    // "ui/a.plist" becomes "ui/a.png".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? path.substr(0, dot) : path) + ".png";
}

} // namespace

SpriteFrameCache& SpriteFrameCache::getInstance()
{
    if (!g_frameCache)
        g_frameCache = new SpriteFrameCache();
    return *g_frameCache;
}

void SpriteFrameCache::destroyInstance()
{
    delete g_frameCache;
    g_frameCache = nullptr;
}

std::string SpriteFrameCache::fileKey(const std::string& plist) const
{
    const std::string full = FileUtils::getInstance().fullPathForFilename(plist);
    // A list that can no longer be found falls back to the name as given, which matches only if
    // that was the key it was stored under.
    return full.empty() ? plist : full;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) { return addSpriteFramesWithFile(plist, ""); }

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName)
{
    const std::string key = FileUtils::getInstance().fullPathForFilename(plist);
    if (key.empty()) {
        log("<SpriteFrameCache> cannot find %s", plist.c_str());
        return false;
    }
    // A list already loaded succeeds without being read again, and the texture name given this
    // time has no effect.
    return _loadedFiles.count(key) || loadSheet(key, plist, nullptr, textureFileName);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture)
{
    const std::string key = FileUtils::getInstance().fullPathForFilename(plist);
    if (key.empty() || !texture) {
        log("<SpriteFrameCache> cannot find %s", plist.c_str());
        return false;
    }
    return _loadedFiles.count(key) || loadSheet(key, plist, texture, "");
}

bool SpriteFrameCache::loadSheet(const std::string& key, const std::string& plist, Texture2D* texture,
                                 const std::string& textureFile)
{
    // Everything is checked before anything is added, so a damaged list adds no frame at all.
    const Data bytes = FileUtils::getInstance().getDataFromFile(key);
    Value root;
    std::string error;
    std::optional<std::vector<SpriteSheetFrame>> frames;
    if (bytes.empty())
        error = "missing or empty";
    else if (parsePropertyList(bytes.data(), bytes.size(), root, error))
        frames = readSpriteSheetFrames(root.asValueMap(), error);
    // Empty in three cases: no bytes, malformed XML, or a sheet that readSpriteSheetFrames
    // refused; error holds the reason for whichever it was.
    if (!frames) {
        log("<SpriteFrameCache> bad sprite sheet %s: %s", plist.c_str(), error.c_str());
        return false;
    }
    const ValueMap& sheet = root.asValueMap();
    if (!texture) {
        const std::string named = textureFile.empty() ? spriteSheetTextureName(sheet) : textureFile;
        // A texture name, whether given by the caller or by the metadata, is taken relative to the
        // list's folder. With key "res/ui/a.plist", "b.png" gives "res/ui/b.png", and no name at
        // all gives "res/ui/a.png".
        const std::string path = named.empty() ? withPngExtension(key) : folderOf(key) + named;
        texture = TextureCache::getInstance().addImage(path);
        if (!texture) {
            log("<SpriteFrameCache> no texture %s for %s", path.c_str(), plist.c_str());
            return false;
        }
    }
    addFrames(*frames, texture, key);
    // Marked only after success, so a list that failed can be tried again.
    _loadedFiles.insert(key);
    return true;
}

void SpriteFrameCache::addFrames(const std::vector<SpriteSheetFrame>& frames, Texture2D* texture,
                                 const std::string& key)
{
    for (const auto& info : frames) {
        SpriteFrame* frame =
            SpriteFrame::createWithTexture(texture, info.rect, info.rotated, info.offset, info.originalSize);
        // Replacing an entry also replaces its file key, so the frame then belongs to the newer
        // list and removing the older one leaves it alone.
        _frames[info.name] = Entry{frame, key};
        for (const auto& alias : info.aliases)
            _frames[alias] = Entry{frame, key};
    }
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const
{
    return _loadedFiles.count(fileKey(plist)) > 0;
}

void SpriteFrameCache::forgetSpriteFramesFile(const std::string& plist) { _loadedFiles.erase(fileKey(plist)); }

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist)
{
    const std::string key = fileKey(plist);
    for (auto it = _frames.begin(); it != _frames.end();)
        it = it->second.file == key ? _frames.erase(it) : std::next(it);
    _loadedFiles.erase(key);
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name)
{
    // The empty file key marks a frame that came from no list, so removing a list by its path does
    // not touch it.
    if (frame && !name.empty())
        _frames[name] = Entry{frame, std::string()};
}

// The pointer is borrowed from the cache; a caller that keeps it beyond the entry's life must
// retain it. An unknown name gives null.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const
{
    const auto it = _frames.find(name);
    return it == _frames.end() ? nullptr : it->second.frame.get();
}

// The list stays marked as loaded, so adding it again does not bring the frame back until
// forgetSpriteFramesFile is called.
bool SpriteFrameCache::removeSpriteFrameByName(const std::string& name) { return _frames.erase(name) > 0; }

void SpriteFrameCache::removeSpriteFrames()
{
    _frames.clear();
    _loadedFiles.clear();
}

void SpriteFrameCache::removeUnusedSpriteFrames()
{
    // An alias shares its frame, so a frame held only by the cache may have several entries.
    std::unordered_map<const SpriteFrame*, unsigned> entries;
    for (const auto& [name, entry] : _frames)
        ++entries[entry.frame.get()];
    for (auto it = _frames.begin(); it != _frames.end();) {
        const SpriteFrame* frame = it->second.frame.get();
        // A frame with two aliases has three entries: a count of 3 means only the cache holds it,
        // 4 means someone else does too. The tally is not lowered as entries go, while the count
        // falls, so the remaining aliases still pass the test and are erased as well.
        it = frame->getReferenceCount() <= entries[frame] ? _frames.erase(it) : std::next(it);
    }
}

} // namespace engine
