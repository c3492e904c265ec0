#include "engine/text/TextLayout.h"

#include <algorithm>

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
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

struct Line {
    std::vector<unsigned> glyphs;
    std::vector<long> advances;
};

class Wrapper {
public:
    Wrapper(const FontFace& face, long maxWidth) : _face(face), _maxWidth(maxWidth) {}

    // Breaks one paragraph (text without line breaks) into lines.
    void wrap(const std::u32string& paragraph, std::vector<Line>& lines) const
    {
        std::vector<unsigned> glyphs(paragraph.size());
        std::vector<long> advances(paragraph.size());
        for (size_t i = 0; i < paragraph.size(); ++i) {
            glyphs[i] = _face.glyphIndex(paragraph[i]);
            advances[i] = _face.advance(glyphs[i]);
        }
        size_t start = 0;
        do {
            const size_t end = lineEnd(paragraph, glyphs, advances, start);
            lines.push_back(lineOf(paragraph, glyphs, advances, start, end));
            start = end;
            while (start < paragraph.size() && isSpace(paragraph[start]))
                ++start;
        } while (start < paragraph.size());
    }

private:
    // Where the line that starts at `start` ends: the last break chance before the text gets wider
    // than the limit, or the character that overflows when a word alone is too wide.
    size_t lineEnd(const std::u32string& text, const std::vector<unsigned>& glyphs, const std::vector<long>& advances,
                   size_t start) const
    {
        long width = 0;
        size_t lastBreak = 0;
        for (size_t i = start; i < text.size(); ++i) {
            const long kern = i > start ? _face.kerning(glyphs[i - 1], glyphs[i]) : 0;
            const long wider = width + kern + advances[i];
            if (_maxWidth > 0 && wider > _maxWidth && i > start && !isSpace(text[i]))
                return lastBreak > start ? lastBreak : i;
            width = wider;
            if (isSpace(text[i]) || isWide(text[i]) || (i + 1 < text.size() && isWide(text[i + 1])))
                lastBreak = i + 1;
        }
        return text.size();
    }

    Line lineOf(const std::u32string& text, const std::vector<unsigned>& glyphs, const std::vector<long>& advances,
                size_t start, size_t end) const
    {
        while (end > start && isSpace(text[end - 1]))
            --end;
        Line line;
        line.glyphs.assign(glyphs.begin() + ptrdiff_t(start), glyphs.begin() + ptrdiff_t(end));
        line.advances.assign(advances.begin() + ptrdiff_t(start), advances.begin() + ptrdiff_t(end));
        return line;
    }

    const FontFace& _face;
    long _maxWidth;
};

int roundedPixels(long value) { return int((value + 32) >> 6); }

// The line's pen positions (kerned, 1/64 pixel) and its width in whole pixels.
int placeLine(const FontFace& face, const Line& line, std::vector<long>& pens)
{
    pens.clear();
    long pen = 0;
    for (size_t i = 0; i < line.glyphs.size(); ++i) {
        if (i > 0)
            pen += face.kerning(line.glyphs[i - 1], line.glyphs[i]);
        pens.push_back(pen);
        pen += line.advances[i];
    }
    return roundedPixels(pen);
}

int alignedOffset(int box, int content, bool centre, bool end)
{
    if (centre)
        return (box - content) / 2;
    return end ? box - content : 0;
}

} // namespace

std::u32string decodeUtf8(const std::string& text)
{
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = sequenceLength(lead);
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
        i += valid ? size_t(length) : 1;
    }
    return out;
}

TextBlock layoutText(const FontFace& face, const std::u32string& text, int maxWidth, int boxHeight,
                     TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    TextBlock block;
    if (text.empty())
        return block;
    std::vector<Line> lines;
    const Wrapper wrapper(face, long(std::max(0, maxWidth)) * 64);
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(U'\n', start), text.size());
        std::u32string paragraph = text.substr(start, end - start);
        std::erase(paragraph, U'\r');
        wrapper.wrap(paragraph, lines);
        start = end + 1;
    }
    std::vector<int> widths;
    std::vector<std::vector<long>> pens(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        widths.push_back(placeLine(face, lines[i], pens[i]));
    block.lines = int(lines.size());
    block.width = maxWidth > 0 ? maxWidth : *std::max_element(widths.begin(), widths.end());
    const int textHeight = block.lines * face.getLineHeight();
    block.height = boxHeight > 0 ? boxHeight : textHeight;
    const int top = alignedOffset(block.height, textHeight, vAlignment == TextVAlignment::CENTER,
                                  vAlignment == TextVAlignment::BOTTOM);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int left = alignedOffset(block.width, widths[i], hAlignment == TextHAlignment::CENTER,
                                       hAlignment == TextHAlignment::RIGHT);
        const int baseline = top + face.getAscender() + int(i) * face.getLineHeight();
        for (size_t g = 0; g < lines[i].glyphs.size(); ++g)
            block.glyphs.push_back({lines[i].glyphs[g], left + roundedPixels(pens[i][g]), baseline});
    }
    return block;
}

} // namespace engine
