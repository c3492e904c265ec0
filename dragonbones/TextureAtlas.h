#pragma once
// A texture atlas in use: its description and the texture of its image, kept alive by the
// factory and by every armature drawing from it.

#include "dragonbones/SkeletonData.h"

#include <string>

namespace engine {
class Texture2D;
}

namespace dragonbones {

class TextureAtlas {
public:
    // `imageFile`: the full path of the atlas image (the texture cache's key).
    TextureAtlas(TextureAtlasData data, std::string imageFile, engine::Texture2D* texture);
    ~TextureAtlas();
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    const TextureAtlasData& data() const { return _data; }
    const std::string& imageFile() const { return _imageFile; }
    engine::Texture2D* texture() const { return _texture; }
    // Retains the new texture and releases the old one.
    void setTexture(engine::Texture2D* texture);

private:
    TextureAtlasData _data;
    std::string _imageFile;
    engine::Texture2D* _texture = nullptr;
};

} // namespace dragonbones
