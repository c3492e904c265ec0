#pragma once
// Text drawn from a character map: a picture cut into equal cells, left to right and then top to
// bottom, holding consecutive characters from a start character on (score digits, damage
// numbers). Characters the map does not hold leave their cell empty.

#include "engine/renderer/RenderTypes.h"
#include "engine/resources/Texture2D.h"
#include "engine/scene/Node.h"

#include <string>
#include <vector>

namespace engine {

class LabelAtlas : public Node {
public:
    // Null (logged) when the picture cannot be loaded or a cell size is not positive.
    static LabelAtlas* create(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                              int startCharMap);
    ~LabelAtlas() override;
    bool initWithString(const std::string& text, Texture2D* charMap, int itemWidth, int itemHeight, int startCharMap);

    // One cell per byte; the content size follows the text.
    void setString(const std::string& text);
    const std::string& getString() const { return _text; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    void updateColor() override;

private:
    void updateQuads();

    Texture2D* _charMap = nullptr;
    int _itemWidth = 0;
    int _itemHeight = 0;
    int _startChar = 0;
    std::string _text;
    std::vector<V3F_C4B_T2F_Quad> _quads;
};

} // namespace engine
