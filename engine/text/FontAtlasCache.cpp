/*
 * Turns a font name into a file path, then a path and pixel size into a shared glyph atlas,
 * remembering the result of both steps. Names that resolve to the same file share its atlases, and
 * a file that fails to open is not tried again. All of this lasts until destroyInstance; the next
 * getInstance starts empty with a new generation number.
 */
#include "engine/text/FontAtlasCache.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

#include <algorithm>
#include <cctype>

namespace engine {

namespace {

FontAtlasCache* g_cache = nullptr;
// Kept outside the cache so that it survives destroyInstance: the first cache gets 1, the one
// after it 2.
unsigned g_cacheGeneration = 0;

bool hasFontExtension(const std::string& name)
{
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = name.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".ttf" || extension == ".otf" || extension == ".ttc";
}

} // namespace

FontAtlasCache& FontAtlasCache::getInstance()
{
    if (!g_cache) {
        g_cache = new FontAtlasCache();
        g_cache->_generation = ++g_cacheGeneration;
    }
    return *g_cache;
}

void FontAtlasCache::destroyInstance()
{
    delete g_cache;
    g_cache = nullptr;
}

std::string FontAtlasCache::defaultFontFile() const
{
    const std::string packaged = FileUtils::getInstance().fullPathForFilename(DEFAULT_FONT);
    if (!packaged.empty())
        return packaged;
#ifdef GC_DEFAULT_FONT_FILE
    // Builds for the desktop know where the system keeps the same font, for runs without a package.
    if (FileUtils::getInstance().isFileExist(GC_DEFAULT_FONT_FILE))
        return GC_DEFAULT_FONT_FILE;
#endif
    return {};
}

std::string FontAtlasCache::fontFileFor(const std::string& fontName)
{
    if (const auto it = _resolved.find(fontName); it != _resolved.end())
        return it->second;
    FileUtils& files = FileUtils::getInstance();
    std::string path;
    if (hasFontExtension(fontName))
        path = files.fullPathForFilename(fontName);
    // Once a path is found the later extensions are skipped, so .ttf wins over .otf and .ttc.
    for (const char* extension : {".ttf", ".otf", ".ttc"})
        if (path.empty() && !fontName.empty())
            path = files.fullPathForFilename("fonts/" + fontName + extension);
    if (path.empty()) {
        path = defaultFontFile();
        if (path.empty())
            log("<Label> font \"%s\" not found, and the packaged font %s is missing", fontName.c_str(), DEFAULT_FONT);
        else if (!fontName.empty())
            log("<Label> font \"%s\" not found: using %s", fontName.c_str(), DEFAULT_FONT);
    }
    // An empty path is stored as well, so the search and its log line happen once per name.
    _resolved[fontName] = path;
    return path;
}

FontAtlas* FontAtlasCache::getFontAtlas(const std::string& fontName, int pixelSize)
{
    const std::string path = fontFileFor(fontName);
    if (path.empty() || _unusableFonts.count(path))
        return nullptr;
    pixelSize = std::max(1, pixelSize);
    const auto key = std::make_pair(path, pixelSize);
    if (const auto it = _atlases.find(key); it != _atlases.end())
        return it->second.get();
    auto face = FontFace::open(path, pixelSize);
    if (!face) {
        // Recorded by path alone, so a failure at one size rules the file out at every size.
        _unusableFonts.insert(path);
        return nullptr;
    }
    FontAtlas* atlas = FontAtlas::create(std::move(face));
    // The map's reference keeps the atlas after its autorelease; the caller gets a borrowed
    // pointer.
    _atlases.emplace(key, atlas);
    return atlas;
}

} // namespace engine
