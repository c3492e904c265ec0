/*
 * Opens a font from memory with FreeType, reads its metrics once, and then measures or renders
 * glyphs on demand. Handles holds the library, the file's bytes, the face and a stroker. Both
 * advance and render load into the face's single glyph slot, so even these const methods change
 * FreeType state, and calls on one face must not overlap. The result of render is copied into the
 * caller's GlyphBitmap, which then needs nothing from FreeType.
 */
#include "engine/text/FontFace.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// One FreeType library for the process, freed when the last face that uses it is gone.
std::shared_ptr<FT_LibraryRec_> sharedLibrary()
{
    // The weak pointer does not keep the library alive; each face's Handles does. After the last
    // one goes, lock returns null and the next call starts FreeType afresh.
    static std::weak_ptr<FT_LibraryRec_> current;
    if (auto library = current.lock())
        return library;
    FT_Library raw = nullptr;
    if (FT_Init_FreeType(&raw) != 0) {
        log("<FontFace> FreeType could not start");
        return nullptr;
    }
    std::shared_ptr<FT_LibraryRec_> library(raw, [](FT_Library l) { FT_Done_FreeType(l); });
    current = library;
    return library;
}

// Rounds 1/64 pixels up: 64 gives 1 and 65 gives 2.
int ceilPixels(FT_Pos value) { return int((value + 63) >> 6); }

// A glyph drawn at n pixels has no business being much larger than n: a damaged or hostile font
// can scale an outline to a bitmap of hundreds of megabytes, so such glyphs are not drawn.
constexpr FT_Pos kMaxGlyphSizeInEms = 8;

bool fitsPlausibleSize(FT_Glyph image, int pixelSize, int outline)
{
    FT_BBox box{};
    FT_Glyph_Get_CBox(image, FT_GLYPH_BBOX_PIXELS, &box);
    // At 20 pixels with an outline of 2 the limit is 8 * 20 + 2 * 2 = 164 pixels each way.
    const FT_Pos limit = kMaxGlyphSizeInEms * std::max(pixelSize, 1) + 2 * FT_Pos(outline);
    return box.xMax - box.xMin <= limit && box.yMax - box.yMin <= limit;
}

void copyBitmap(const FT_BitmapGlyph glyph, GlyphBitmap& out)
{
    const FT_Bitmap& bitmap = glyph->bitmap;
    out.width = int(bitmap.width);
    out.height = int(bitmap.rows);
    out.left = glyph->left;
    out.top = glyph->top;
    out.coverage.assign(size_t(out.width) * size_t(out.height), 0);
    // Fonts with embedded black-and-white bitmaps give one bit per pixel.
    const bool oneBit = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    for (int row = 0; row < out.height; ++row) {
        // Rows can be padded, so the source moves on by the pitch and not by the width.
        const unsigned char* source = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
        uint8_t* target = out.coverage.data() + size_t(row) * size_t(out.width);
        if (!oneBit) {
            std::memcpy(target, source, size_t(out.width));
            continue;
        }
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 with mask 0x20.
        for (int x = 0; x < out.width; ++x)
            target[x] = (source[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
    }
}

} // namespace

// The face reads from the file's bytes for as long as it lives, so they are kept beside it.
struct FontFace::Handles {
    std::shared_ptr<FT_LibraryRec_> library;
    Data bytes;
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;
    // Runs before the members are destroyed, so the stroker and face go while the library and the
    // bytes still exist. The null checks cover an open that failed halfway.
    ~Handles()
    {
        if (stroker)
            FT_Stroker_Done(stroker);
        if (face)
            FT_Done_Face(face);
    }
};

std::unique_ptr<FontFace> FontFace::open(const std::string& fullPath, int pixelSize)
{
    auto handles = std::make_unique<Handles>();
    handles->library = sharedLibrary();
    handles->bytes = FileUtils::getInstance().getDataFromFile(fullPath);
    if (!handles->library || handles->bytes.empty()) {
        log("<FontFace> cannot read the font %s", fullPath.c_str());
        return nullptr;
    }
    // Face index 0 takes the first font of a collection (.ttc).
    if (FT_New_Memory_Face(handles->library.get(), handles->bytes.data(), FT_Long(handles->bytes.size()), 0,
                           &handles->face) != 0 ||
        FT_Set_Pixel_Sizes(handles->face, 0, FT_UInt(pixelSize)) != 0 ||
        FT_Stroker_New(handles->library.get(), &handles->stroker) != 0) {
        log("<FontFace> %s is not a usable font", fullPath.c_str());
        return nullptr;
    }
    std::unique_ptr<FontFace> face(new FontFace());
    const FT_Size_Metrics& metrics = handles->face->size->metrics;
    face->_pixelSize = pixelSize;
    face->_ascender = ceilPixels(metrics.ascender);
    // FreeType gives the descender as negative below the baseline: -300 becomes 300, rounded up to
    // 5 pixels.
    face->_descender = ceilPixels(-metrics.descender);
    face->_lineHeight = ceilPixels(metrics.height);
    face->_handles = std::move(handles);
    return face;
}

FontFace::~FontFace() = default;

unsigned FontFace::glyphIndex(char32_t codepoint) const
{
    return FT_Get_Char_Index(_handles->face, FT_ULong(codepoint));
}

long FontFace::advance(unsigned glyph) const
{
    if (FT_Load_Glyph(_handles->face, glyph, FT_LOAD_DEFAULT) != 0)
        return 0;
    return long(_handles->face->glyph->advance.x);
}

long FontFace::kerning(unsigned left, unsigned right) const
{
    if (!left || !right || !FT_HAS_KERNING(_handles->face))
        return 0;
    FT_Vector delta{};
    FT_Get_Kerning(_handles->face, left, right, FT_KERNING_DEFAULT, &delta);
    return long(delta.x);
}

bool FontFace::render(unsigned glyph, int outline, GlyphBitmap& bitmap) const
{
    FT_Face face = _handles->face;
    FT_Glyph image = nullptr;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0 || FT_Get_Glyph(face->glyph, &image) != 0)
        return false;
    // Checked before stroking and rasterising, since the large bitmap would be allocated there.
    if (!fitsPlausibleSize(image, _pixelSize, outline)) {
        log("<FontFace> glyph %u is far larger than %d pixels: not drawn", glyph, _pixelSize);
        FT_Done_Glyph(image);
        return false;
    }
    bool ok = true;
    if (outline > 0) {
        // The radius is in 1/64 pixel, so an outline of 2 is 128.
        FT_Stroker_Set(_handles->stroker, FT_Fixed(outline) * 64, FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
        // Takes the outer border, which fills to the whole grown glyph and not just a ring around
        // it.
        ok = FT_Glyph_StrokeBorder(&image, _handles->stroker, false, true) == 0;
    }
    // Replaces image with a bitmap glyph, which makes the cast below valid; on failure image is
    // still there to be freed at the end.
    ok = ok && FT_Glyph_To_Bitmap(&image, FT_RENDER_MODE_NORMAL, nullptr, true) == 0;
    if (ok)
        copyBitmap(reinterpret_cast<FT_BitmapGlyph>(image), bitmap);
    FT_Done_Glyph(image);
    return ok;
}

} // namespace engine
