#pragma once
// Lays text out in lines for a font face: UTF-8 decoding, line breaks, wrapping at a width
// (between words, and between any two East Asian characters), kerning and alignment.

#include "engine/text/FontFace.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

// One glyph at its pen position: whole pixels from the block's left edge and down from its top
// edge to the glyph's baseline.
struct PlacedGlyph {
    unsigned glyph = 0;
    int penX = 0;
    int baseline = 0;
};

struct TextBlock {
    std::vector<PlacedGlyph> glyphs;
    int lines = 0;
    // The box the lines were aligned in, in pixels.
    int width = 0, height = 0;
};

// Codepoints of UTF-8 text; a byte that starts no valid sequence becomes U+FFFD.
std::u32string decodeUtf8(std::string_view text);
// The same into `out` (emptied first), keeping its storage.
void decodeUtf8(std::string_view text, std::u32string& out);

// Lays text out into buffers it keeps from one text to the next, so laying out again allocates
// nothing unless the text is longer than every one before it (labels whose text changes every
// frame).
class TextLayouter {
public:
    // maxWidth 0 wraps only at line breaks; a box of 0 x 0 takes the size of the text. Lines are
    // aligned inside the box (the widest line's width when the box has none). The block stays
    // valid until the next call.
    const TextBlock& layout(const FontFace& face, std::u32string_view text, int maxWidth, int boxHeight,
                            TextHAlignment hAlignment, TextVAlignment vAlignment);
    // UTF-8 text, decoded as decodeUtf8 does.
    const TextBlock& layoutUtf8(const FontFace& face, std::string_view text, int maxWidth, int boxHeight,
                                TextHAlignment hAlignment, TextVAlignment vAlignment);

private:
    // Glyphs [first, first + count) of the laid-out lines' glyph and advance buffers.
    struct LineSpan {
        size_t first = 0;
        size_t count = 0;
        int width = 0;
    };

    void shapeParagraph(const FontFace& face, std::u32string_view paragraph);
    void breakParagraph(const FontFace& face, long maxWidth);
    size_t lineEnd(const FontFace& face, long maxWidth, size_t start) const;
    void addLine(size_t start, size_t end);
    void placeLine(const FontFace& face, LineSpan& line);

    std::u32string _decoded;
    // The paragraph being broken into lines: its characters without carriage returns, their
    // glyphs and advances (1/64 pixel).
    std::u32string _paragraph;
    std::vector<unsigned> _paragraphGlyphs;
    std::vector<long> _paragraphAdvances;
    // Every line's glyphs, advances and kerned pen positions, one after another.
    std::vector<unsigned> _glyphs;
    std::vector<long> _advances;
    std::vector<long> _pens;
    std::vector<LineSpan> _lines;
    TextBlock _block;
};

// A layout of its own: TextLayouter::layout for a single text.
TextBlock layoutText(const FontFace& face, const std::u32string& text, int maxWidth, int boxHeight,
                     TextHAlignment hAlignment, TextVAlignment vAlignment);

} // namespace engine
