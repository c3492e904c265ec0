/*
 * Keeps skeletons and atlases in two maps by name and builds armatures from them. Loading goes
 * from file text through the reader to an add method; an atlas also gets its image from the
 * texture cache on the way. Entries are shared pointers, so removing one leaves it alive for
 * whoever still holds it. Building looks the skeleton up by name and hands Armature::build a
 * callback that searches the registered atlases for texture regions.
 */
#include "dragonbones/Factory.h"

#include "dragonbones/ArmatureNode.h"
#include "dragonbones/DataReader.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/TextureCache.h"

namespace dragonbones {

namespace {

Factory* gFactory = nullptr;

// The file's text through the engine's file lookup, or nothing (logged) when it cannot be read or
// its kind is not known.
bool readFile(const std::string& file, FileKind& kind, std::string& text)
{
    kind = fileKindOf(file);
    if (kind != FileKind::Unknown) {
        engine::FileUtils& files = engine::FileUtils::getInstance();
        const std::string path = files.fullPathForFilename(file);
        if (!path.empty())
            text = files.getStringFromFile(path);
    }
    // An empty file counts as unreadable too, since the text is judged only by whether there is
    // some.
    if (kind == FileKind::Unknown || text.empty()) {
        engine::log("read file [%s] error!", file.c_str());
        return false;
    }
    return true;
}

void logUnusable(const std::string& file, const std::string& error)
{
    engine::log("read file [%s] error!", file.c_str());
    engine::log("<dragonbones>%s: %s", file.c_str(), error.c_str());
}

std::string folderOf(const std::string& file)
{
    const size_t slash = file.find_last_of("/\\");
    // The slash stays on so that an image name can be appended directly: "ui/hero.json" gives
    // "ui/", and a bare "hero.json" gives an empty string.
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

} // namespace

Factory& Factory::getInstance()
{
    if (!gFactory)
        gFactory = new Factory();
    return *gFactory;
}

bool Factory::hasInstance() { return gFactory != nullptr; }

void Factory::destroyInstance()
{
    delete gFactory;
    // Reset so that the next getInstance builds a fresh, empty registry.
    gFactory = nullptr;
}

bool Factory::loadSkeletonFile(const std::string& file, const std::string& name)
{
    // Without a name there is no such shortcut, as the file's own name is known only once it is
    // parsed; addSkeleton then settles duplicates.
    if (!name.empty() && _skeletons.contains(name))
        return true;
    FileKind kind;
    std::string text;
    if (!readFile(file, kind, text))
        return false;
    std::string error;
    std::shared_ptr<SkeletonData> data = readSkeleton(text, kind, error);
    if (!data) {
        logUnusable(file, error);
        return false;
    }
    return addSkeleton(std::move(data), name);
}

bool Factory::addSkeleton(std::shared_ptr<SkeletonData> data, const std::string& name)
{
    if (!data)
        return false;
    const std::string key = name.empty() ? data->name : name;
    // emplace leaves an existing entry alone, so a duplicate is dropped and the call still returns
    // true. The key is a copy made beforehand because data is moved away here.
    _skeletons.emplace(key, std::move(data));
    return true;
}

bool Factory::loadTextureAtlasFile(const std::string& file, const std::string& name)
{
    if (!name.empty() && _atlases.contains(name))
        return refreshTexture(name);
    FileKind kind;
    std::string text;
    if (!readFile(file, kind, text))
        return false;
    std::string error;
    std::optional<TextureAtlasData> data = readTextureAtlas(text, kind, error);
    if (!data) {
        logUnusable(file, error);
        return false;
    }
    const std::string key = name.empty() ? data->name : name;
    // Checked again because a name taken from the file is known only now; the description just
    // read is then discarded.
    if (_atlases.contains(key))
        return refreshTexture(key);
    // The folder comes from the resolved path, not from the name given, so the image is sought
    // beside the file that was really found.
    const std::string image = folderOf(engine::FileUtils::getInstance().fullPathForFilename(file)) + data->imagePath;
    engine::Texture2D* texture = engine::TextureCache::getInstance().addImage(image);
    if (!texture) {
        engine::log("read file [%s] error!", image.c_str());
        return false;
    }
    return addTextureAtlas(std::make_shared<TextureAtlas>(std::move(*data), image, texture), key);
}

bool Factory::addTextureAtlas(std::shared_ptr<TextureAtlas> atlas, const std::string& name)
{
    if (!atlas)
        return false;
    const std::string key = name.empty() ? atlas->data().name : name;
    _atlases.emplace(key, std::move(atlas));
    return true;
}

void Factory::removeSkeleton(const std::string& name) { _skeletons.erase(name); }

void Factory::removeTextureAtlas(const std::string& name) { _atlases.erase(name); }

void Factory::clear()
{
    _skeletons.clear();
    _atlases.clear();
}

std::shared_ptr<const SkeletonData> Factory::getSkeleton(const std::string& name) const
{
    const auto it = _skeletons.find(name);
    return it == _skeletons.end() ? nullptr : it->second;
}

std::shared_ptr<TextureAtlas> Factory::getTextureAtlas(const std::string& name) const
{
    const auto it = _atlases.find(name);
    return it == _atlases.end() ? nullptr : it->second;
}

bool Factory::refreshTexture(const std::string& name)
{
    const std::shared_ptr<TextureAtlas> atlas = getTextureAtlas(name);
    if (!atlas)
        return false;
    engine::TextureCache& cache = engine::TextureCache::getInstance();
    // Dropped from the cache first, so that addImage loads the image again instead of handing back
    // the old texture.
    cache.removeTextureForKey(atlas->imageFile());
    engine::Texture2D* texture = cache.addImage(atlas->imageFile());
    if (!texture) {
        engine::log("read file [%s] error!", atlas->imageFile().c_str());
        return false;
    }
    atlas->setTexture(texture);
    return true;
}

void Factory::refreshAllTextures()
{
    // A failure is logged by refreshTexture and does not stop the remaining atlases.
    for (const auto& [name, atlas] : _atlases)
        refreshTexture(name);
}

bool Factory::findRegion(const std::string& skeletonName, const std::string& path, std::shared_ptr<TextureAtlas>& atlas,
                         const TextureRegion*& region) const
{
    // An atlas registered under the skeleton's name wins, so an equal region name in another atlas
    // does not get in its way.
    if (const auto own = _atlases.find(skeletonName); own != _atlases.end())
        if ((region = own->second->data().findRegion(path))) {
            atlas = own->second;
            return true;
        }
    // The map is ordered by name, so among several atlases with this path the first by name is
    // used, whatever the loading order.
    for (const auto& [name, candidate] : _atlases)
        if ((region = candidate->data().findRegion(path))) {
            atlas = candidate;
            return true;
        }
    return false;
}

std::unique_ptr<Armature> Factory::buildArmature(const std::string& armatureName, const std::string& skeletonName) const
{
    const std::shared_ptr<const SkeletonData> skeleton = getSkeleton(skeletonName);
    // An unknown skeleton becomes -1 too, so one test covers both failures.
    const int index = skeleton ? skeleton->findArmature(armatureName) : -1;
    if (index < 0) {
        engine::log("<dragonbones>no armature '%s' in skeleton '%s'", armatureName.c_str(), skeletonName.c_str());
        return nullptr;
    }
    // The callback refers to this call's arguments, so it must not be used after this method
    // returns.
    return Armature::build(skeleton, index, [&](const std::string& path, std::shared_ptr<TextureAtlas>& atlas,
                                                const TextureRegion*& region) {
        return findRegion(skeletonName, path, atlas, region);
    });
}

ArmatureNode* Factory::buildArmatureNode(const std::string& armatureName, const std::string& skeletonName) const
{
    return ArmatureNode::create(buildArmature(armatureName, skeletonName));
}

} // namespace dragonbones
