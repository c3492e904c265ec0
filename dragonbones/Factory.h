#pragma once
// The process-wide registry of loaded skeletons and texture atlases, by name, and the builder of
// armatures from them.

#include "dragonbones/Armature.h"
#include "dragonbones/SkeletonData.h"
#include "dragonbones/TextureAtlas.h"

#include <map>
#include <memory>
#include <string>

namespace dragonbones {

class ArmatureNode;

class Factory {
public:
    static Factory& getInstance();
    static bool hasInstance();
    static void destroyInstance();

    // Reads the file and registers it under `name` (the file's own name when empty); a name already
    // registered keeps its data. False (logged) when the file cannot be read or is not usable, and
    // nothing changes.
    bool loadSkeletonFile(const std::string& file, const std::string& name = "");
    // The same for an atlas; its image is looked up in the description's folder. A name already
    // registered gets its texture refreshed instead.
    bool loadTextureAtlasFile(const std::string& file, const std::string& name = "");
    bool addSkeleton(std::shared_ptr<SkeletonData> data, const std::string& name = "");
    bool addTextureAtlas(std::shared_ptr<TextureAtlas> atlas, const std::string& name = "");
    void removeSkeleton(const std::string& name);
    void removeTextureAtlas(const std::string& name);
    void clear();

    std::shared_ptr<const SkeletonData> getSkeleton(const std::string& name) const;
    std::shared_ptr<TextureAtlas> getTextureAtlas(const std::string& name) const;
    const std::map<std::string, std::shared_ptr<TextureAtlas>>& textureAtlases() const { return _atlases; }

    // Loads the atlas image again (after the drawing surface was lost); false when it fails.
    bool refreshTexture(const std::string& name);
    void refreshAllTextures();

    // Regions come from the atlas of the skeleton's name first, then from any atlas. Null (logged)
    // when the skeleton or armature is unknown.
    std::unique_ptr<Armature> buildArmature(const std::string& armatureName, const std::string& skeletonName) const;
    ArmatureNode* buildArmatureNode(const std::string& armatureName, const std::string& skeletonName) const;

private:
    Factory() = default;
    bool findRegion(const std::string& skeletonName, const std::string& path, std::shared_ptr<TextureAtlas>& atlas,
                    const TextureRegion*& region) const;

    std::map<std::string, std::shared_ptr<const SkeletonData>> _skeletons;
    std::map<std::string, std::shared_ptr<TextureAtlas>> _atlases;
};

} // namespace dragonbones
