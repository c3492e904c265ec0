/*
 * Gives scripts and game code one entry point for images, sprite sheet lists and animations, and
 * resolves their paths to the keys the caches use. Images go to the background queue of CAsynMgr,
 * and lists go to the engine's frame cache with a reference counted by CSmartResMgr. GetAnimation
 * joins these parts: it loads a list, builds the animation from its numbered frames and leaves the
 * list's name in the caller's buffer, which must later go through ReleasePlistName. An empty key
 * or path stands for a resource that was not found throughout.
 */
#include "FrameWork/FW_Loader/CLoadMgr.h"

#include "FrameWork/FW_Loader/CAsynMgr.h"
#include "FrameWork/FW_Loader/CSmartResMgr.h"
#include "GameRes/AssetsFileMgr.h"
#include "engine/base/Log.h"
#include "engine/resources/Animation.h"
#include "engine/resources/AnimationCache.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/SpriteSheet.h"
#include "engine/resources/TextureCache.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

std::unique_ptr<CLoadMgr> g_loadMgr;

constexpr const char* kAssetsFolder = "assets/";
constexpr const char* kPlistExtension = ".plist";

// "stem_000.png", "stem_001.png", ...
std::string frameName(const std::string& stem, int index)
{
    // Three digits at least: index 7 gives "_007.png" and 1000 gives "_1000.png". The largest int
    // needs 15 characters and the terminator, which just fits.
    char number[16];
    std::snprintf(number, sizeof number, "_%03d.png", index);
    return stem + number;
}

std::string packKeyOf(const std::string& path) { return CAssetsFileMgr::instance().getAssetsKey(path); }

bool contains(const std::string& text, const char* fragment) { return text.find(fragment) != std::string::npos; }

// Forward slashes, no doubled ones.
std::string normalisedKey(std::string key)
{
    std::replace(key.begin(), key.end(), '\\', '/');
    // The search resumes at the same position after each erase, so longer runs collapse too:
    // "a///b" becomes "a//b" and then "a/b".
    for (size_t doubled = key.find("//"); doubled != std::string::npos; doubled = key.find("//", doubled))
        key.erase(doubled, 1);
    return key;
}

} // namespace

CLoadMgr* CLoadMgr::getInstance()
{
    if (!g_loadMgr)
        g_loadMgr.reset(new CLoadMgr());
    return g_loadMgr.get();
}

void CLoadMgr::destroyInstance() { g_loadMgr.reset(); }

// ---- lifetime and update scripts

void CLoadMgr::Init()
{
    auto& files = engine::FileUtils::getInstance();
    const auto paths = files.getSearchPaths();
    // Makes a repeated Init() harmless to the search order: the folder is added only if the list
    // does not hold it yet.
    if (std::find(paths.begin(), paths.end(), kAssetsFolder) == paths.end())
        files.addSearchPath(kAssetsFolder);
    CAsynMgr::getInstance();
}

void CLoadMgr::Destroy() { m_schedule.Clear(); }

void CLoadMgr::Update() { m_schedule.Update(); }

void CLoadMgr::AddUpdateScript(const std::string& name, int callback) { m_schedule.AddScript(name, callback); }

void CLoadMgr::RemoveUpdateScript(const std::string& name) { m_schedule.RemoveScript(name); }

// ---- the image queue

bool CLoadMgr::AddAsynImage(const std::string& path)
{
    engine::log("<CLoadMgr::AddAsynImage> add image: %s", path.c_str());
    const std::string key = GetResFilePath(path);
    if (key.empty()) {
        engine::log("<CLoadMgr::AddAsynImage> Cannot add image: %s", path.c_str());
        return false;
    }
    // Already cached, so nothing is queued, and the progress callback will not hear of this image.
    // True therefore means cached or accepted, and false means not found or refused by a running
    // forced load.
    if (engine::TextureCache::getInstance().getTextureForKey(key))
        return true;
    return CAsynMgr::getInstance()->addImage(key);
}

bool CLoadMgr::AddAsynPlist(const std::string& plist)
{
    // Queues just the texture that belongs to the list; its frames still have to be loaded with
    // LoadPlist.
    const std::string texture = GetPlistRelativeFilePath(plist);
    return !texture.empty() && AddAsynImage(texture);
}

void CLoadMgr::AddAsynMap(int mapId) { LoadMapByTilePos(mapId, -1, -1, false); }

void CLoadMgr::LoadMapByTilePos(int mapId, int tileX, int tileY, bool)
{
    if (!m_mapImageQueue) {
        engine::log("<CLoadMgr::LoadMapByTilePos> no map to queue map %d", mapId);
        return;
    }
    m_mapImageQueue(mapId, tileX, tileY, false);
}

bool CLoadMgr::LoadImageAsyn(const std::string& path)
{
    const std::string key = GetResFilePath(path);
    if (key.empty()) {
        engine::log("<CLoadMgr::LoadImageAsyn> Cannot load image: %s", path.c_str());
        return false;
    }
    // Goes past the queue, so it needs no StartAsynLoad and neither queue callback reports it.
    CAsynMgr::getInstance()->asynLoadImage(key);
    return true;
}

void CLoadMgr::StartAsynLoad(int callback, bool force)
{
    CSmartResMgr::getInstance()->Reset();
    CAsynMgr::getInstance()->startLoad(callback, force);
}

void CLoadMgr::ClearAsynQueue() { CAsynMgr::getInstance()->clearLoadqueue(); }

void CLoadMgr::setAsynLuaDelegate(int callback) { CAsynMgr::getInstance()->setProcessLuaFunc(callback); }

// ---- property lists and animations

std::string CLoadMgr::plistRefName(const std::string& plist)
{
    std::string name;
    plistRefNameInto(plist, name);
    return name;
}

void CLoadMgr::plistRefNameInto(const std::string& plist, std::string& out)
{
    // Cuts everything up to and including the first "assets/", so "data/assets/ui/main.plist" and
    // "ui/main.plist" share the reference name "ui/main.plist" and count together.
    const size_t assets = plist.find(kAssetsFolder);
    if (assets == std::string::npos)
        out.assign(plist);
    else
        out.assign(plist, assets + std::strlen(kAssetsFolder));
}

void CLoadMgr::ReleasePlistName(PlistName& plist)
{
    // An empty buffer holds no reference. Since the name is cleared after the release, a second
    // call does nothing; a new buffer must start out empty for the same reason.
    if (plist[0] == '\0')
        return;
    m_scratchRefName.assign(plist);
    CSmartResMgr::getInstance()->DecPlistRef(m_scratchRefName, false);
    plist[0] = '\0';
}

bool CLoadMgr::loadFrames(const std::string& plist, const std::string& key) const
{
    auto& frames = engine::SpriteFrameCache::getInstance();
    // The frame cache knows the list by its pack key, while the texture below is looked up from
    // the plain path.
    if (frames.isSpriteFramesWithFileLoaded(key))
        return true;
    // The list's own texture by the resource convention when there is one, else the one its
    // metadata names.
    const std::string texturePath = GetPlistRelativeFilePath(plist);
    engine::Texture2D* texture =
        texturePath.empty() ? nullptr : engine::TextureCache::getInstance().addImage(texturePath);
    return texture ? frames.addSpriteFramesWithFile(key, texture) : frames.addSpriteFramesWithFile(key);
}

bool CLoadMgr::LoadPlist(const std::string& plist, bool resident)
{
    const std::string key = packKeyOf(plist);
    if (key.empty())
        return false;
    if (!loadFrames(plist, key)) {
        engine::log("<CLoadMgr::LoadPlist> cannot load the frames of %s", plist.c_str());
        return false;
    }
    // Each successful call adds a reference, even when the frames were loaded already, so each
    // needs its own release. A failed load adds none.
    CSmartResMgr::getInstance()->AddPlistRef(plistRefName(plist), resident);
    return true;
}

bool CLoadMgr::RemovePlist(const std::string& plist)
{
    if (packKeyOf(plist).empty())
        return false;
    CSmartResMgr::getInstance()->DecPlistRef(plistRefName(plist), true);
    return true;
}

bool CLoadMgr::keepPlistName(PlistName& plist, const std::string& name)
{
    // A name of exactly kPlistNameSize characters is refused as well, because the terminator needs
    // the last place.
    if (name.size() >= kPlistNameSize) {
        engine::log("<CLoadMgr::GetAnimation> list name too long to keep: %s", name.c_str());
        return false;
    }
    std::memcpy(plist, name.c_str(), name.size() + 1);
    return true;
}

engine::Animation* CLoadMgr::GetAnimation(const std::string& name, const std::string& folder, PlistName& plist,
                                          bool allowSubstitute)
{
    CSmartResMgr* refs = CSmartResMgr::getInstance();
    // Comes first because the buffer is about to be overwritten, and its old name is the only
    // record of the reference it holds.
    ReleasePlistName(plist);
    std::string& listPath = m_scratchListPath;
    listPath.assign(folder).append("/").append(name).append(kPlistExtension);
    auto& animations = engine::AnimationCache::getInstance();
    // A cached animation needs no loading, but the caller still takes a reference on its list, so
    // a release is due on this path as well.
    if (engine::Animation* cached = animations.getAnimation(name)) {
        // A name the buffer cannot hold is not referenced, so that no reference is left unreleasable.
        plistRefNameInto(listPath, m_scratchRefName);
        if (keepPlistName(plist, m_scratchRefName))
            refs->AddPlistRef(m_scratchRefName, false);
        return cached;
    }
    // A copy, since listPath is still needed to find the substitute if this list cannot be loaded.
    std::string loaded = listPath;
    if (!LoadPlist(loaded, false)) {
        if (!allowSubstitute)
            return nullptr;
        loaded = GetSecondResFileName(listPath);
        if (loaded.empty() || !LoadPlist(loaded, false))
            return nullptr;
    }
    // LoadPlist has already taken the reference that the buffer stands for. If the name does not
    // fit, nobody could give it back later, so it is returned at once.
    if (!keepPlistName(plist, plistRefName(loaded)))
        refs->DecPlistRef(plistRefName(loaded), false);

    const std::string stem = StripPlistName(loaded);
    auto& frameCache = engine::SpriteFrameCache::getInstance();
    std::vector<engine::SpriteFrame*> frames;
    // The number of frames found so far is the next index, so the sequence ends at the first gap:
    // with 000, 001 and 003 present, the animation has two frames.
    while (engine::SpriteFrame* frame = frameCache.getSpriteFrameByName(frameName(stem, int(frames.size()))))
        frames.push_back(frame);
    // The buffer keeps its reference even though null is returned; the next release of that buffer
    // gives it back.
    if (frames.empty())
        return nullptr;
    engine::Animation* animation = engine::Animation::createWithSpriteFrames(frames, 0, 1);
    // Stored under the stem of the list really loaded, so a substitute's animation is filed under
    // its own name and not the one asked for.
    animations.addAnimation(animation, stem);
    return animation;
}

engine::Animation* CLoadMgr::GetAnimation(const char* name, const std::string& folder, PlistName& plist,
                                          bool allowSubstitute)
{
    // Needs a buffer of its own: the call below rewrites the other two scratch strings while it
    // still reads this name by reference.
    m_scratchName.assign(name);
    return GetAnimation(m_scratchName, folder, plist, allowSubstitute);
}

engine::SpriteFrame* CLoadMgr::GetFrameWithFormat(const char* format, ...) const
{
    // Longer names are cut to 255 characters, and the cut name is what gets looked up.
    char name[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(name, sizeof name, format, args);
    va_end(args);
    return engine::SpriteFrameCache::getInstance().getSpriteFrameByName(name);
}

// ---- removal

void CLoadMgr::RemovePlistFrame(const std::string& plist, bool removeTexture, bool byFrameNames)
{
    auto& frames = engine::SpriteFrameCache::getInstance();
    const std::string stem = StripPlistName(plist);
    bool removedByName = false;
    // Removes stem_000, stem_001 and so on until one is not there. If at least one went, the list
    // must also be forgotten, or a later load would take it for loaded and skip it.
    if (byFrameNames) {
        for (int i = 0; frames.removeSpriteFrameByName(frameName(stem, i)); ++i)
            removedByName = true;
        if (removedByName)
            frames.forgetSpriteFramesFile(plist);
    }
    // Reached when removal by name was not asked for or found nothing; the list itself then
    // decides which frames go.
    if (!removedByName && frames.isSpriteFramesWithFileLoaded(plist))
        frames.removeSpriteFramesFromFile(plist);
    // GetAnimation caches its animation under this same stem, so it leaves together with the
    // frames it was built from.
    engine::AnimationCache::getInstance().removeAnimation(stem);
    if (removeTexture)
        RemovePlistTexture(plist);
}

void CLoadMgr::RemovePlistTexture(const std::string& plist)
{
    const std::string texture = GetPlistRelativeFilePath(plist);
    if (!texture.empty())
        engine::TextureCache::getInstance().removeTextureForKey(texture);
}

void CLoadMgr::RemoveImageTexture(const std::string& key) { engine::TextureCache::getInstance().removeTextureForKey(key); }

void CLoadMgr::RemoveTexturesByKey(const std::string& key)
{
    auto& textures = engine::TextureCache::getInstance();
    const std::string normalised = normalisedKey(key);
    textures.removeTexturesContaining(normalised);
    // Packed textures are cached under their pack key, which names the path below "assets/".
    if (const size_t assets = normalised.find(kAssetsFolder); assets != std::string::npos)
        textures.removeTexturesContaining("#" + normalised.substr(assets + std::strlen(kAssetsFolder)));
}

void CLoadMgr::ReleaseResourse(bool)
{
    // Lists come first: textures that lose their last user here can go in the next step, while in
    // the opposite order they would stay until another release.
    CSmartResMgr::getInstance()->UpdatePlistRes(false);
    engine::TextureCache::getInstance().removeUnusedTextures();
}

// ---- names and existence

bool CLoadMgr::IsFileExist(const std::string& path) const
{
    // Sounds are looked up as files by the engine; everything else has to have a pack key.
    return contains(path, "sound/") ? engine::FileUtils::getInstance().isFileExist(path) : IsResFileExist(path);
}

// Looks at the resource's own key, without substitutes, so a path reported as missing here may
// still load through GetResFilePath.
bool CLoadMgr::IsResFileExist(const std::string& path) const { return !packKeyOf(path).empty(); }

std::string CLoadMgr::GetResFilePath(const std::string& path) const
{
    // The path's own key wins. A substitute is tried once and not followed to a further one.
    if (std::string key = packKeyOf(path); !key.empty())
        return key;
    const std::string substitute = GetSecondResFileName(path);
    return substitute.empty() ? std::string() : packKeyOf(substitute);
}

std::string CLoadMgr::GetSecondResFileName(const std::string& path) const
{
    return CAssetsFileMgr::instance().getAssetsSecondKey(path);
}

int CLoadMgr::GetResTag(const std::string& path) const { return CAssetsFileMgr::instance().getAssetsTag(path); }

std::string CLoadMgr::GetPlistRelativeFilePath(const std::string& plist) const
{
    // Finds the texture of a list in two steps: first a file of the same name beside it, then the
    // one named in its metadata. Each candidate must exist, otherwise the result is empty.
    const std::string key = GetResFilePath(plist);
    if (key.empty())
        return {};
    const auto& files = engine::FileUtils::getInstance();
    const size_t extension = std::strlen(kPlistExtension);
    if (plist.size() >= extension) {
        // "assets/effect/fire.plist" leads to "assets/effect/fire.pvr.ccz", and "ui/main.plist" to
        // "ui/main.png". The slash is part of the test, so a path starting with "effect/" gets
        // ".png". The extension is cut by length alone, so the name must end in ".plist".
        const bool compressed = contains(plist, "/effect") || contains(plist, "/chara");
        const std::string own = plist.substr(0, plist.size() - extension) + (compressed ? ".pvr.ccz" : ".png");
        if (files.isFileExist(own))
            return own;
    }
    const std::string named = engine::spriteSheetTextureName(files.getValueMapFromFile(key));
    if (named.empty())
        return {};
    const size_t slash = plist.find_last_of('/');
    // The metadata's name is taken relative to the list's folder: "sheet.png" named by
    // "ui/main.plist" becomes "ui/sheet.png".
    const std::string beside = (slash == std::string::npos ? std::string() : plist.substr(0, slash + 1)) + named;
    return files.isFileExist(beside) ? beside : std::string();
}

std::string CLoadMgr::GetFullPath(const std::string& name) const
{
    return engine::FileUtils::getInstance().fullPathForFilename(name);
}

std::string CLoadMgr::StripName(const std::string& path) const
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CLoadMgr::StripPlistName(const std::string& path) const
{
    const size_t slash = path.find_last_of('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t end = path.rfind(kPlistExtension);
    // For "ui/main.plist", start is 3 and end is 7, which gives "main". Without the extension, or
    // when it occurs only in a folder name as in "x.plist/main", everything after the last slash
    // is returned.
    return path.substr(start, end == std::string::npos || end < start ? std::string::npos : end - start);
}

// ---- cache queries

bool CLoadMgr::HasAnimationInCache(const std::string& name) const
{
    return engine::AnimationCache::getInstance().getAnimation(name) != nullptr;
}

bool CLoadMgr::HasFrameInCache(const std::string& name) const
{
    return engine::SpriteFrameCache::getInstance().getSpriteFrameByName(name) != nullptr;
}

bool CLoadMgr::HasPlistInFrameCache(const std::string& plist) const
{
    // The name is compared as given, and loadFrames registers lists under their pack key, so pass
    // that key to find them.
    return engine::SpriteFrameCache::getInstance().isSpriteFramesWithFileLoaded(plist);
}

bool CLoadMgr::HasPlistInTextureCache(const std::string& plist) const
{
    // May have to read and parse the list when no texture of the same name lies beside it, which
    // makes this dearer than the other cache queries.
    const std::string texture = GetPlistRelativeFilePath(plist);
    return !texture.empty() && engine::TextureCache::getInstance().getTextureForKey(texture) != nullptr;
}
