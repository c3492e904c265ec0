/*
 * Turns text into positioned glyphs: it splits the text into paragraphs at newlines, breaks each
 * paragraph into lines, then places and aligns the lines once the widest is known. Widths and pens
 * are kept in 1/64 pixel and rounded to whole pixels only at the end. TextLayouter reuses its
 * buffers, so the block returned by layout or layoutUtf8 is overwritten by the next call on the
 * same layouter. The _glyphs, _advances and _pens arrays run in parallel, and each LineSpan names
 * a range in them.
 */
#include "engine/text/TextLayout.h"

#include <algorithm>
#include <limits>

namespace engine {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isSpace(char32_t c) { return c == ' ' || c == '\t'; }

// East Asian scripts are written without spaces; a line may break between any two of their
// characters.
bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

// Length of the sequence a lead byte starts, 0 for a byte that starts none.
int sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 could only start overlong forms, and bytes above 0xF4 only values past
    // U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Rounds to the nearest pixel, halves up: 95 gives 1 and 96 gives 2.
int roundedPixels(long value) { return int((value + 32) >> 6); }

// Negative when the content is larger than the box: a centred 14 in 10 starts at -2.
int alignedOffset(int box, int content, bool centre, bool end)
{
    if (centre)
        return (box - content) / 2;
    return end ? box - content : 0;
}

} // namespace

std::u32string decodeUtf8(std::string_view text)
{
    std::u32string out;
    decodeUtf8(text, out);
    return out;
}

void decodeUtf8(std::string_view text, std::u32string& out)
{
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = sequenceLength(lead);
        // The mask keeps the lead byte's payload. For E4 B8 AD, 0xE4 & 0x0F is 4, then the loop
        // makes 0x138 and U+4E2D.
        char32_t c = length == 1 ? lead : char32_t(lead & (0x7F >> length));
        bool valid = length > 0 && i + size_t(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + size_t(k)]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        valid = valid && !(length == 3 && c < 0x800) && !(length == 4 && (c < 0x10000 || c > 0x10FFFF)) &&
                !(c >= 0xD800 && c <= 0xDFFF);
        out.push_back(valid ? c : kReplacement);
        // A bad sequence costs one byte, so decoding picks up again at the next character: E4 B8
        // 41 gives two replacements and then A.
        i += valid ? size_t(length) : 1;
    }
}

const TextBlock& TextLayouter::layoutUtf8(const FontFace& face, std::string_view text, int maxWidth, int boxHeight,
                                          TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    decodeUtf8(text, _decoded);
    return layout(face, _decoded, maxWidth, boxHeight, hAlignment, vAlignment);
}

const TextBlock& TextLayouter::layout(const FontFace& face, std::u32string_view text, int maxWidth, int boxHeight,
                                      TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    _block.glyphs.clear();
    _block.lines = _block.width = _block.height = 0;
    _glyphs.clear();
    _advances.clear();
    _lines.clear();
    // Empty text has no lines at all, while a lone newline gives two empty ones.
    if (text.empty())
        return _block;
    const long widthLimit = long(std::max(0, maxWidth)) * 64;
    size_t start = 0;
    // Less or equal, so that text ending in a newline still gets its last, empty line.
    while (start <= text.size()) {
        const size_t end = std::min(text.find(U'\n', start), text.size());
        shapeParagraph(face, text.substr(start, end - start));
        breakParagraph(face, widthLimit);
        start = end + 1;
    }
    _pens.resize(_glyphs.size());
    int widest = std::numeric_limits<int>::min();
    for (LineSpan& line : _lines) {
        placeLine(face, line);
        widest = std::max(widest, line.width);
    }
    _block.lines = int(_lines.size());
    _block.width = maxWidth > 0 ? maxWidth : widest;
    const int textHeight = _block.lines * face.getLineHeight();
    _block.height = boxHeight > 0 ? boxHeight : textHeight;
    const int top = alignedOffset(_block.height, textHeight, vAlignment == TextVAlignment::CENTER,
                                  vAlignment == TextVAlignment::BOTTOM);
    for (size_t i = 0; i < _lines.size(); ++i) {
        const LineSpan& line = _lines[i];
        const int left = alignedOffset(_block.width, line.width, hAlignment == TextHAlignment::CENTER,
                                       hAlignment == TextHAlignment::RIGHT);
        // With ascender 18, line height 24 and top 0, the third line's baseline is at 18 + 2 * 24
        // = 66.
        const int baseline = top + face.getAscender() + int(i) * face.getLineHeight();
        for (size_t g = line.first; g < line.first + line.count; ++g)
            _block.glyphs.push_back({_glyphs[g], left + roundedPixels(_pens[g]), baseline});
    }
    return _block;
}

void TextLayouter::shapeParagraph(const FontFace& face, std::u32string_view paragraph)
{
    _paragraph.clear();
    _paragraphGlyphs.clear();
    _paragraphAdvances.clear();
    for (const char32_t c : paragraph) {
        // Dropped so that CRLF text breaks like LF text and draws no glyph for the extra
        // character.
        if (c == U'\r')
            continue;
        _paragraph.push_back(c);
        _paragraphGlyphs.push_back(face.glyphIndex(c));
        _paragraphAdvances.push_back(face.advance(_paragraphGlyphs.back()));
    }
}

// An empty paragraph is one empty line.
void TextLayouter::breakParagraph(const FontFace& face, long maxWidth)
{
    size_t start = 0;
    do {
        // While characters remain, lineEnd returns more than start, so the loop advances.
        const size_t end = lineEnd(face, maxWidth, start);
        addLine(start, end);
        start = end;
        // Spaces after a break are dropped, so the next line starts with a character that is not a
        // space.
        while (start < _paragraph.size() && isSpace(_paragraph[start]))
            ++start;
    } while (start < _paragraph.size());
}

// Where the line that starts at `start` ends: the last break chance before the text gets wider
// than the limit, or the character that overflows when a word alone is too wide.
size_t TextLayouter::lineEnd(const FontFace& face, long maxWidth, size_t start) const
{
    const std::u32string& text = _paragraph;
    long width = 0;
    size_t lastBreak = 0;
    for (size_t i = start; i < text.size(); ++i) {
        const long kern = i > start ? face.kerning(_paragraphGlyphs[i - 1], _paragraphGlyphs[i]) : 0;
        const long wider = width + kern + _paragraphAdvances[i];
        // A space may pass the limit, since addLine trims it, and i > start keeps at least one
        // character on the line, however narrow the limit.
        if (maxWidth > 0 && wider > maxWidth && i > start && !isSpace(text[i]))
            return lastBreak > start ? lastBreak : i;
        width = wider;
        // With unkerned characters 10 pixels wide and a limit of 35, "ab cd" records a break at 3,
        // after the space; c would reach 40, so the line ends at 3 and the next starts with c.
        if (isSpace(text[i]) || isWide(text[i]) || (i + 1 < text.size() && isWide(text[i + 1])))
            lastBreak = i + 1;
    }
    return text.size();
}

// The paragraph's characters [start, end) without their trailing spaces.
void TextLayouter::addLine(size_t start, size_t end)
{
    while (end > start && isSpace(_paragraph[end - 1]))
        --end;
    _lines.push_back({_glyphs.size(), end - start, 0});
    _glyphs.insert(_glyphs.end(), _paragraphGlyphs.begin() + ptrdiff_t(start), _paragraphGlyphs.begin() + ptrdiff_t(end));
    _advances.insert(_advances.end(), _paragraphAdvances.begin() + ptrdiff_t(start),
                     _paragraphAdvances.begin() + ptrdiff_t(end));
}

// The line's pen positions (kerned, 1/64 pixel) and its width in whole pixels.
void TextLayouter::placeLine(const FontFace& face, LineSpan& line)
{
    long pen = 0;
    // Kerning starts again at each line's first glyph, as in lineEnd, so placing and breaking
    // measure a line alike.
    for (size_t i = line.first; i < line.first + line.count; ++i) {
        if (i > line.first)
            pen += face.kerning(_glyphs[i - 1], _glyphs[i]);
        _pens[i] = pen;
        pen += _advances[i];
    }
    line.width = roundedPixels(pen);
}

TextBlock layoutText(const FontFace& face, const std::u32string& text, int maxWidth, int boxHeight,
                     TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    TextLayouter layouter;
    // Returned by value: the block is copied out before the local layouter goes.
    return layouter.layout(face, text, maxWidth, boxHeight, hAlignment, vAlignment);
}

} // namespace engine
