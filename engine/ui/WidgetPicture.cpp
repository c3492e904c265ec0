/*
 * Finds a picture by name and puts it on the sprite. The type picks the source, and both paths
 * return before touching the sprite when nothing is found, so a failed load leaves the old look.
 */
#include "engine/ui/WidgetPicture.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"

namespace engine {

bool loadWidgetPicture(Sprite* sprite, const std::string& name, TextureResType type, const char* owner)
{
    if (type == TextureResType::PLIST) {
        SpriteFrame* frame = SpriteFrameCache::getInstance().getSpriteFrameByName(name);
        if (!frame) {
            log("<%s> no sprite frame %s", owner, name.c_str());
            return false;
        }
        sprite->setSpriteFrame(frame);
        return true;
    }
    Texture2D* texture =
        FileUtils::getInstance().isFileExist(name) ? TextureCache::getInstance().addImage(name) : nullptr;
    if (!texture) {
        log("<%s> cannot load %s", owner, name.c_str());
        return false;
    }
    sprite->setTexture(texture);
    // Set to the full image, since the sprite may have shown a smaller region before, such as a
    // sprite frame.
    sprite->setTextureRect(Rect(Vec2::ZERO, texture->getContentSize()));
    return true;
}

} // namespace engine
