/*
 * Loads the pictures of a map's tilesets and works out which tileset a gid belongs to and where
 * its tile lies in the picture. load stores one entry per description, in the order given, with
 * the texture and the columns and rows that fit on it. The gid lookups search those entries by
 * first gid, so the list must arrive sorted by it, and rectForLocalId turns the local id they
 * yield into pixels. load also records how far tiles may reach beyond their map cell.
 */
#include "engine/tilemap/TMXTilesets.h"

#include "engine/resources/FileUtils.h"
#include "engine/resources/Image.h"
#include "engine/resources/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine {

namespace {

// The picture with every pixel of the colour made fully transparent, as straight-alpha RGBA.
bool keyOutColor(const Image& source, Color3B color, Image& keyed)
{
    const size_t channels = source.getPixelFormat() == PixelFormat::RGBA8888 ? 4
                            : source.getPixelFormat() == PixelFormat::RGB888 ? 3
                                                                             : 0;
    // Premultiplied pixels have their colour scaled by alpha, so they could not be compared with
    // the key colour. Formats other than 8-bit RGB and RGBA end here with 0 channels.
    if (channels == 0 || source.hasPremultipliedAlpha())
        return false;
    const auto& in = source.getData();
    const size_t pixels = size_t(source.getWidth()) * size_t(source.getHeight());
    std::vector<uint8_t> out(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = &in[i * channels];
        uint8_t* q = &out[i * 4];
        // The match is exact and ignores the source alpha; a shade one step off stays visible.
        const bool transparent = p[0] == color.r && p[1] == color.g && p[2] == color.b;
        q[0] = transparent ? 0 : p[0];
        q[1] = transparent ? 0 : p[1];
        q[2] = transparent ? 0 : p[2];
        q[3] = transparent ? 0 : (channels == 4 ? p[3] : 255);
    }
    return keyed.initWithRawData(out.data(), out.size(), source.getWidth(), source.getHeight(), PixelFormat::RGBA8888,
                                 false);
}

Texture2D* loadKeyedTexture(const std::string& fullPath, Color3B color, std::string& error)
{
    char suffix[32];
    // The colour becomes part of the cache key, so the plain picture and versions keyed with other
    // colours stay separate textures. Red 255, green 0, blue 255 gives "?transparent=ff00ff",
    // which fits the buffer with room to spare.
    std::snprintf(suffix, sizeof suffix, "?transparent=%02x%02x%02x", color.r, color.g, color.b);
    const std::string key = fullPath + suffix;
    TextureCache& cache = TextureCache::getInstance();
    if (Texture2D* cached = cache.getTextureForKey(key))
        return cached;
    Image image, keyed;
    if (!image.initWithImageFile(fullPath)) {
        error = "cannot decode tileset picture " + fullPath;
        return nullptr;
    }
    if (!keyOutColor(image, color, keyed)) {
        error = "a transparent colour needs an 8-bit RGB or RGBA picture: " + fullPath;
        return nullptr;
    }
    return cache.addImage(&keyed, key);
}

Texture2D* loadTilesetTexture(const TMXTilesetInfo& info, std::string& error)
{
    FileUtils& files = FileUtils::getInstance();
    const std::string fullPath = files.fullPathForFilename(info.imageSource);
    if (fullPath.empty() || !files.isFileExist(fullPath)) {
        error = "missing tileset picture " + info.imageSource;
        return nullptr;
    }
    // The keyed path reports its own reason in `error`, and the general message below only fills
    // in when that is still empty. The caller therefore has to pass in an empty string.
    Texture2D* texture = info.hasTransparentColor ? loadKeyedTexture(fullPath, info.transparentColor, error)
                                                  : TextureCache::getInstance().addImage(fullPath);
    if (!texture && error.empty())
        error = "cannot decode tileset picture " + fullPath;
    // Tiles meet edge to edge: blending in the neighbouring tile of the sheet would show seams.
    if (texture)
        texture->setAliasTexParameters();
    return texture;
}

// How many tiles of `tile` pixels fit along `length` pixels with the margin and spacing.
int tilesAlong(int length, int tile, int margin, int spacing)
{
    // n tiles have only n - 1 gaps between them, so one extra spacing is added to let each tile
    // count as tile + spacing. With tile 32, margin 1 and spacing 2, 102 pixels give 102 / 34 = 3
    // tiles and 101 pixels give 2.
    const int usable = length - 2 * margin + spacing;
    return usable <= 0 ? 0 : usable / (tile + spacing);
}

} // namespace

bool TMXTileset::rectForLocalId(uint32_t localId, Rect& rect) const
{
    // Positive columns are needed for the division below, and the product is taken in 64 bits so
    // it cannot overflow. On false, `rect` is left as it was.
    if (!texture || columns <= 0 || localId >= uint64_t(columns) * uint64_t(rows))
        return false;
    // Ids run row by row from the top left. With 8 columns, id 10 is column 2, row 1; tiles of 32
    // pixels with margin 1 and spacing 2 put it at x = 1 + 2 * 34 = 69, y = 35.
    const int column = int(localId % uint32_t(columns)), row = int(localId / uint32_t(columns));
    const float width = info.tileSize.width, height = info.tileSize.height;
    rect = Rect(float(info.margin) + float(column) * (width + float(info.spacing)),
                float(info.margin) + float(row) * (height + float(info.spacing)), width, height);
    return true;
}

bool TMXTilesets::load(const std::vector<TMXTilesetInfo>& infos, Size mapTileSize, std::string& error)
{
    // Starting empty lets load be called again. If a picture fails, the entries before it remain.
    _tilesets.clear();
    _overhang = 0;
    for (const TMXTilesetInfo& info : infos) {
        TMXTileset tileset;
        tileset.info = info;
        // A tileset without a picture still gets an entry; otherwise its gids would fall to the
        // tileset before it.
        if (!info.imageSource.empty()) {
            tileset.texture = loadTilesetTexture(info, error);
            if (!tileset.texture)
                return false;
            const int tileWidth = int(info.tileSize.width), tileHeight = int(info.tileSize.height);
            tileset.columns = tilesAlong(tileset.texture->getPixelsWide(), tileWidth, info.margin, info.spacing);
            tileset.rows = tilesAlong(tileset.texture->getPixelsHigh(), tileHeight, info.margin, info.spacing);
        }
        // The 0 keeps tiles smaller than the cell from lowering the value. Tiles of 64 by 96 on a
        // 32 by 32 map, shifted by (0, -8), give 64 + 8 = 72, and the largest value of all
        // tilesets is kept.
        const float beyond =
            std::max({info.tileSize.width - mapTileSize.width, info.tileSize.height - mapTileSize.height, 0.0f});
        _overhang = std::max(_overhang, beyond + std::abs(info.tileOffset.x) + std::abs(info.tileOffset.y));
        _tilesets.push_back(std::move(tileset));
    }
    return true;
}

int TMXTilesets::indexForGID(uint32_t gid) const
{
    gid &= TMX_TILE_GID_MASK;
    if (gid == 0)
        return -1;
    // Finds the first tileset that starts after the gid; the one before it owns the gid. With
    // first gids 1 and 101, gid 100 gives index 0 and gid 101 gives index 1. A gid below the first
    // tileset gives -1, but the last tileset has no upper limit here, so rectForLocalId must
    // reject ids beyond its picture.
    const auto it = std::upper_bound(_tilesets.begin(), _tilesets.end(), gid,
                                     [](uint32_t g, const TMXTileset& t) { return g < t.info.firstGid; });
    return it == _tilesets.begin() ? -1 : int(it - _tilesets.begin()) - 1;
}

const TMXTileset* TMXTilesets::find(uint32_t gid, uint32_t& localId) const
{
    const int index = indexForGID(gid);
    if (index < 0)
        return nullptr;
    const TMXTileset& tileset = _tilesets[size_t(index)];
    // Both sides are free of flags here, and the index search guarantees that the first gid is not
    // larger, so the subtraction cannot wrap. The returned pointer is good only until the next
    // load.
    localId = (gid & TMX_TILE_GID_MASK) - tileset.info.firstGid;
    return &tileset;
}

} // namespace engine
