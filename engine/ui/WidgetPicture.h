#pragma once
// Where widgets take their pictures from: an image file (through the texture cache) or a sprite
// frame of the sprite-frame cache.

#include "engine/scene/Sprite.h"

#include <string>

namespace engine {

enum class TextureResType { LOCAL, PLIST };

// Shows the picture on the sprite; false, with one log line naming the owner, when there is none.
bool loadWidgetPicture(Sprite* sprite, const std::string& name, TextureResType type, const char* owner);

} // namespace engine
