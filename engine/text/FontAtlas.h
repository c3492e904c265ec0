#pragma once
// The glyph pictures of one font face, packed into textures that labels draw from. Glyphs are
// rendered when a label first needs them; the textures are uploaded when drawn, so text can be
// laid out without a GL context.

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/resources/Texture2D.h"
#include "engine/text/FontFace.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class FontAtlas : public Ref {
public:
    // Pages are this many pixels square (a glyph larger than that gets a page of its own).
    static constexpr int PAGE_SIDE = 512;

    struct Glyph {
        // -1 when the glyph has no picture (a space).
        int page = -1;
        // In the page's pixels, rows top-down.
        Rect rect;
        // From the pen to the picture's left edge, and from the baseline up to its top edge.
        int left = 0, top = 0;
    };

    // Autoreleased.
    static FontAtlas* create(std::unique_ptr<FontFace> face);
    ~FontAtlas() override;

    const FontFace& getFace() const { return *_face; }
    // The glyph's picture, grown by `outline` pixels, rendered on first use.
    const Glyph& getGlyph(unsigned glyphIndex, int outline);
    size_t getPageCount() const { return _pages.size(); }
    int getPageSide(size_t page) const;
    // The page's texture, uploaded first when glyphs were added to it; needs the GL context.
    Texture2D* getPageTexture(size_t page);

private:
    struct Page;
    explicit FontAtlas(std::unique_ptr<FontFace> face);
    Glyph place(const GlyphBitmap& bitmap);

    std::unique_ptr<FontFace> _face;
    std::vector<std::unique_ptr<Page>> _pages;
    std::unordered_map<uint64_t, Glyph> _glyphs;
};

} // namespace engine
