/*
 * Packs glyph pictures into square pages in memory and turns a page into a texture on request. On
 * a miss, getGlyph renders through the font face, place puts the picture on the last page or a new
 * one, and the position is kept under glyph index and outline. That path makes no GL calls and
 * only marks the page dirty; getPageTexture uploads it. Ask for a text's glyphs before the page
 * texture, or the texture lacks them.
 */
#include "engine/text/FontAtlas.h"

#include "engine/resources/PixelFormat.h"

#include <GLES2/gl2.h>

#include <algorithm>

namespace engine {

namespace {
// Empty pixels around each picture, so filtering never reaches a neighbour.
constexpr int kPadding = 1;
}

// Rows of pictures ("shelves") filled left to right; white luminance with the coverage as alpha.
struct FontAtlas::Page {
    int side;
    std::vector<uint8_t> pixels;
    int shelfTop = kPadding, shelfHeight = 0, cursorX = kPadding;
    RefPtr<Texture2D> texture;
    bool dirty = true;

    // Two bytes per pixel, luminance then alpha: the luminance is set to 255 once here, and copy
    // writes the alpha byte alone.
    explicit Page(int s) : side(s), pixels(size_t(s) * size_t(s) * 2, 0)
    {
        for (size_t i = 0; i < pixels.size(); i += 2)
            pixels[i] = 255;
    }

    // Finds room for a picture of w x h; false when the page is full.
    bool reserve(int w, int h, int& x, int& y)
    {
        if (cursorX + w + kPadding > side) {
            // The next shelf starts below the tallest picture of this one. On a 512 page with the
            // cursor at 480, a picture 40 wide needs 480 + 40 + 1 = 521, so it moves down.
            shelfTop += shelfHeight + kPadding;
            shelfHeight = 0;
            cursorX = kPadding;
        }
        if (cursorX + w + kPadding > side || shelfTop + h + kPadding > side)
            return false;
        x = cursorX;
        y = shelfTop;
        cursorX += w + kPadding;
        shelfHeight = std::max(shelfHeight, h);
        return true;
    }

    void copy(const GlyphBitmap& bitmap, int x, int y)
    {
        for (int row = 0; row < bitmap.height; ++row)
            for (int column = 0; column < bitmap.width; ++column)
                pixels[(size_t(y + row) * size_t(side) + size_t(x + column)) * 2 + 1] =
                    bitmap.coverage[size_t(row) * size_t(bitmap.width) + size_t(column)];
        dirty = true;
    }
};

FontAtlas* FontAtlas::create(std::unique_ptr<FontFace> face)
{
    auto* atlas = new FontAtlas(std::move(face));
    atlas->autorelease();
    return atlas;
}

FontAtlas::FontAtlas(std::unique_ptr<FontFace> face) : _face(std::move(face)) {}

FontAtlas::~FontAtlas() = default;

const FontAtlas::Glyph& FontAtlas::getGlyph(unsigned glyphIndex, int outline)
{
    const uint64_t key = uint64_t(glyphIndex) | (uint64_t(uint32_t(outline)) << 32);
    if (const auto it = _glyphs.find(key); it != _glyphs.end())
        return it->second;
    GlyphBitmap bitmap;
    Glyph glyph;
    if (_face->render(glyphIndex, outline, bitmap) && bitmap.width > 0 && bitmap.height > 0)
        glyph = place(bitmap);
    // Failures and empty pictures are stored too, with page -1, so they are not rendered again.
    // The map keeps its elements in place when it grows, so a returned reference survives later
    // insertions.
    return _glyphs.emplace(key, glyph).first->second;
}

FontAtlas::Glyph FontAtlas::place(const GlyphBitmap& bitmap)
{
    int x = 0, y = 0;
    if (_pages.empty() || !_pages.back()->reserve(bitmap.width, bitmap.height, x, y)) {
        // A 600 x 40 picture gets a page of side 602, where 1 + 600 + 1 just fits, so the second
        // reserve succeeds.
        const int side = std::max(PAGE_SIDE, std::max(bitmap.width, bitmap.height) + 2 * kPadding);
        _pages.push_back(std::make_unique<Page>(side));
        _pages.back()->reserve(bitmap.width, bitmap.height, x, y);
    }
    _pages.back()->copy(bitmap, x, y);
    Glyph glyph;
    glyph.page = int(_pages.size() - 1);
    glyph.rect = Rect(float(x), float(y), float(bitmap.width), float(bitmap.height));
    glyph.left = bitmap.left;
    glyph.top = bitmap.top;
    return glyph;
}

int FontAtlas::getPageSide(size_t page) const { return _pages[page]->side; }

Texture2D* FontAtlas::getPageTexture(size_t pageIndex)
{
    Page& page = *_pages[pageIndex];
    if (!page.dirty)
        return page.texture.get();
    // If the first upload fails, the page stays dirty and null is returned; the next call tries
    // again.
    if (!page.texture) {
        auto* texture = new Texture2D();
        if (texture->initWithData(page.pixels.data(), page.pixels.size(), PixelFormat::AI88, page.side, page.side)) {
            page.texture = texture;
            page.dirty = false;
        }
        texture->release();
        return page.texture.get();
    }
    page.dirty = false;
    // Rows are side * 2 bytes: a side of 601 gives 1202, which GL's default alignment of 4 would
    // read as padded to 1204.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, page.texture->getName());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, page.side, page.side, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE,
                    page.pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return page.texture.get();
}

} // namespace engine
