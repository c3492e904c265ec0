#pragma once
// A widget showing one picture, from an image file or a sprite frame; the picture gives its size.

#include "engine/scene/Sprite.h"
#include "engine/ui/Widget.h"
#include "engine/ui/WidgetPicture.h"

#include <string>

namespace engine {

class ImageView : public Widget {
public:
    static ImageView* create();
    // Null when the picture cannot be loaded.
    static ImageView* create(const std::string& name, TextureResType type = TextureResType::LOCAL);
    bool init() override;

    // False, with one log line, when the picture cannot be loaded (the old one stays).
    bool loadTexture(const std::string& name, TextureResType type = TextureResType::LOCAL);
    Node* getVirtualRenderer() override { return _picture; }

private:
    Sprite* _picture = nullptr;
};

} // namespace engine
