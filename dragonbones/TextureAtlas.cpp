/*
 * Holds one counted reference to the atlas texture, taken and given up through setTexture, which
 * the destructor calls with null.
 */
#include "dragonbones/TextureAtlas.h"

#include "engine/resources/Texture2D.h"

namespace dragonbones {

TextureAtlas::TextureAtlas(TextureAtlasData data, std::string imageFile, engine::Texture2D* texture)
    : _data(std::move(data)), _imageFile(std::move(imageFile))
{
    setTexture(texture);
}

TextureAtlas::~TextureAtlas() { setTexture(nullptr); }

void TextureAtlas::setTexture(engine::Texture2D* texture)
{
    // Retaining first keeps the texture alive when the one already held is set again.
    if (texture)
        texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;
}

} // namespace dragonbones
