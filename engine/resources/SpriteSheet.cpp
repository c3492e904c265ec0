/*
 * Converts the parsed property list of a sprite sheet into SpriteSheetFrame records.
 * readSpriteSheetFrames takes the format number from the metadata and passes each entry to the
 * matching Reader method. Formats 1 to 3 hold their geometry as braced strings, which go through
 * field to the point, size and rect parsers and down to bracedNumbers; format 0 has a separate
 * number field for each value. One bad entry ends the whole read, with the reason left in error.
 */
#include "engine/resources/SpriteSheet.h"

#include <cmath>
#include <cstdlib>

namespace engine {

namespace {

// The numbers of a braced list such as "{{1,2},{3,4}}", exactly `count` of them.
std::optional<std::vector<float>> bracedNumbers(const std::string& text, size_t count)
{
    if (text.empty() || text.front() != '{' || text.back() != '}')
        return std::nullopt;
    std::vector<float> numbers;
    const char* p = text.c_str();
    while (*p) {
        // Braces and commas are only skipped, not matched, so the nesting does not matter:
        // "{{1,2},{3,4}}" and "{1,2,3,4}" both give four numbers.
        if (*p == '{' || *p == '}' || *p == ',' || *p == ' ' || *p == '\t') {
            ++p;
            continue;
        }
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        // Text that is no number leaves end at p; returning here also keeps the loop from standing
        // still. strtof accepts "inf" and "nan" too, which must not get into the geometry.
        if (end == p || !std::isfinite(v))
            return std::nullopt;
        numbers.push_back(v);
        p = end;
    }
    if (numbers.size() != count)
        return std::nullopt;
    return numbers;
}

// Holds a reference to the caller's error string, so a reason set by fail is already in place when
// the read returns.
struct Reader {
    std::string& error;

    bool fail(const std::string& frame, const char* what)
    {
        error = "frame '" + frame + "': " + what;
        return false;
    }

    // A string field: absent gives the fallback, present but malformed fails.
    template <typename T, typename Parse>
    bool field(const ValueMap& entry, const char* key, const std::string& frame, T& out, T fallback, Parse parse)
    {
        const Value& value = valueAt(entry, key);
        if (value.isNull()) {
            out = fallback;
            return true;
        }
        const auto parsed = parse(value.asString());
        if (!parsed)
            return fail(frame, key);
        // Written only after a successful parse; a malformed field leaves out as it was.
        out = *parsed;
        return true;
    }

    bool format0(const ValueMap& e, SpriteSheetFrame& f)
    {
        f.rect = Rect(valueAt(e, "x").asFloat(), valueAt(e, "y").asFloat(), valueAt(e, "width").asFloat(),
                      valueAt(e, "height").asFloat());
        f.offset = Vec2(valueAt(e, "offsetX").asFloat(), valueAt(e, "offsetY").asFloat());
        // The sign is dropped, so an original width of -64 is stored as 64.
        f.originalSize = Size(std::fabs(valueAt(e, "originalWidth").asFloat()),
                              std::fabs(valueAt(e, "originalHeight").asFloat()));
        return true;
    }

    bool format12(const ValueMap& e, SpriteSheetFrame& f, int format)
    {
        // Checked separately because field would treat a missing rectangle as its fallback, an
        // empty Rect, and succeed.
        if (valueAt(e, "frame").isNull())
            return fail(f.name, "no frame rectangle");
        // The order matters: sourceSize falls back to the size of f.rect, which the first call has
        // just filled in. An entry with only frame "{{2,4},{30,50}}" gets offset 0,0 and original
        // size 30 by 50.
        if (!field(e, "frame", f.name, f.rect, Rect(), rectFromString) ||
            !field(e, "offset", f.name, f.offset, Vec2(), pointFromString) ||
            !field(e, "sourceSize", f.name, f.originalSize, f.rect.size, sizeFromString))
            return false;
        // Format 1 ignores the key, so its frames are never rotated.
        f.rotated = format == 2 && valueAt(e, "rotated").asBool();
        return true;
    }

    bool format3(const ValueMap& e, SpriteSheetFrame& f)
    {
        if (valueAt(e, "textureRect").isNull())
            return fail(f.name, "no texture rectangle");
        Rect textureRect;
        Size spriteSize;
        // The fallbacks form a chain: spriteSize defaults to the size of textureRect, and
        // spriteSourceSize to spriteSize, so textureRect has to be read first.
        if (!field(e, "textureRect", f.name, textureRect, Rect(), rectFromString) ||
            !field(e, "spriteSize", f.name, spriteSize, textureRect.size, sizeFromString) ||
            !field(e, "spriteOffset", f.name, f.offset, Vec2(), pointFromString) ||
            !field(e, "spriteSourceSize", f.name, f.originalSize, spriteSize, sizeFromString))
            return false;
        // Only the origin comes from textureRect; the size is spriteSize. With "{{2,4},{30,50}}"
        // and a spriteSize of "{28,48}" the frame's rect is 2,4,28,48.
        f.rect = Rect(textureRect.origin, spriteSize);
        f.rotated = valueAt(e, "textureRotated").asBool();
        // Aliases become further names for the same frame in SpriteFrameCache::addFrames; empty
        // ones are left out.
        for (const Value& alias : valueAt(e, "aliases").asValueVector())
            if (!alias.asString().empty())
                f.aliases.push_back(alias.asString());
        return true;
    }
};

} // namespace

std::optional<Vec2> pointFromString(const std::string& text)
{
    const auto n = bracedNumbers(text, 2);
    return n ? std::optional<Vec2>(Vec2((*n)[0], (*n)[1])) : std::nullopt;
}

std::optional<Size> sizeFromString(const std::string& text)
{
    const auto n = bracedNumbers(text, 2);
    return n ? std::optional<Size>(Size((*n)[0], (*n)[1])) : std::nullopt;
}

std::optional<Rect> rectFromString(const std::string& text)
{
    const auto n = bracedNumbers(text, 4);
    return n ? std::optional<Rect>(Rect((*n)[0], (*n)[1], (*n)[2], (*n)[3])) : std::nullopt;
}

std::optional<std::vector<SpriteSheetFrame>> readSpriteSheetFrames(const ValueMap& sheet, std::string& error)
{
    const Value& frames = valueAt(sheet, "frames");
    if (frames.getType() != Value::Type::MAP) {
        error = "no frames dictionary";
        return std::nullopt;
    }
    const Value& format = valueAt(valueAt(sheet, "metadata").asValueMap(), "format");
    // A sheet that names no format is read as format 0.
    const int version = format.isNull() ? 0 : format.asInt();
    if (version < 0 || version > 3) {
        error = "unknown sheet format " + std::to_string(version);
        return std::nullopt;
    }
    Reader reader{error};
    std::vector<SpriteSheetFrame> out;
    for (const auto& [name, entry] : frames.asValueMap()) {
        SpriteSheetFrame frame;
        frame.name = name;
        if (entry.getType() != Value::Type::MAP) {
            reader.fail(name, "not a dictionary");
            return std::nullopt;
        }
        const ValueMap& e = entry.asValueMap();
        // Formats 1 and 2 share format12, which needs the version to decide about rotation.
        const bool ok = version == 0 ? reader.format0(e, frame)
                        : version == 3 ? reader.format3(e, frame)
                                       : reader.format12(e, frame, version);
        if (!ok)
            return std::nullopt;
        out.push_back(std::move(frame));
    }
    return out;
}

std::string spriteSheetTextureName(const ValueMap& sheet)
{
    const ValueMap& metadata = valueAt(sheet, "metadata").asValueMap();
    std::string name = valueAt(metadata, "textureFileName").asString();
    // May be empty when neither key gives a name; SpriteFrameCache::loadSheet then derives the
    // texture from the list's own path.
    return name.empty() ? valueAt(metadata, "realTextureFileName").asString() : name;
}

} // namespace engine
