#pragma once
// Finds the font file for a font name and keeps one glyph atlas per font file and pixel size.
// Names the game uses but does not ship (for example "Arial", or the Chinese system fonts its texts
// were written for) fall back to the packaged free font, which has CJK glyphs.

#include "engine/base/Ref.h"
#include "engine/text/FontAtlas.h"

#include <map>
#include <set>
#include <string>
#include <utility>

namespace engine {

class FontAtlasCache {
public:
    // The packaged font, looked up through the file utilities (the package, its search paths and
    // the asset packs).
    static constexpr const char* DEFAULT_FONT = "fonts/wqy-microhei.ttc";

    static FontAtlasCache& getInstance();
    // Drops every atlas (the director calls it while the GL context still lives).
    static void destroyInstance();

    // The full path of the font file for a name: the name itself when it is a font file that the
    // file utilities find, else "fonts/<name>.ttf" (or .otf, .ttc), else the packaged font (one log
    // line per such name). Empty when not even the packaged font is there.
    std::string fontFileFor(const std::string& fontName);
    // The atlas for the name at the size in pixels (at least 1), or null with a log line.
    FontAtlas* getFontAtlas(const std::string& fontName, int pixelSize);
    // Changes whenever the cache is dropped, so that users keeping an atlas know to ask again.
    unsigned generation() const { return _generation; }

private:
    FontAtlasCache() = default;
    std::string defaultFontFile() const;

    std::map<std::pair<std::string, int>, RefPtr<FontAtlas>> _atlases;
    std::map<std::string, std::string> _resolved;
    std::set<std::string> _unusableFonts;
    unsigned _generation = 0;
};

} // namespace engine
