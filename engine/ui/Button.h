#pragma once
// A widget showing one of three pictures by its state (normal, pressed, disabled), from image
// files or sprite frames, centred in its content; the normal picture gives the button its size.
// A state without a picture of its own shows the normal one.

#include "engine/scene/Sprite.h"
#include "engine/ui/Widget.h"
#include "engine/ui/WidgetPicture.h"

#include <string>

namespace engine {

class Button : public Widget {
public:
    // Touches are on for buttons.
    static Button* create();
    // Empty names leave that state without a picture; null when the normal picture cannot be loaded.
    static Button* create(const std::string& normal, const std::string& pressed = "", const std::string& disabled = "",
                          TextureResType type = TextureResType::LOCAL);
    bool init() override;

    // Each false, with one log line, when the picture cannot be loaded (the state keeps its old one).
    bool loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                      TextureResType type = TextureResType::LOCAL);
    bool loadTextureNormal(const std::string& name, TextureResType type = TextureResType::LOCAL);
    bool loadTexturePressed(const std::string& name, TextureResType type = TextureResType::LOCAL);
    bool loadTextureDisabled(const std::string& name, TextureResType type = TextureResType::LOCAL);

    // The three pictures (children of the virtual renderer).
    Sprite* getRendererNormal() const { return _normal; }
    Sprite* getRendererClicked() const { return _pressed; }
    Sprite* getRendererDisabled() const { return _disabled; }
    // The node holding the three pictures.
    Node* getVirtualRenderer() override { return _pictures; }

protected:
    void onStateChanged(State state) override;

private:
    bool loadPicture(Sprite* sprite, bool& loaded, const std::string& name, TextureResType type);
    void layOutPictures();

    Node* _pictures = nullptr;
    Sprite* _normal = nullptr;
    Sprite* _pressed = nullptr;
    Sprite* _disabled = nullptr;
    bool _hasNormal = false, _hasPressed = false, _hasDisabled = false;
};

} // namespace engine
