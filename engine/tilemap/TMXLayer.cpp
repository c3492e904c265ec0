/*
 * Keeps a map layer's cells as an array of gids and turns those in view into textured quads.
 * Initialisation takes the cells over and registers the animated gids; a scheduled update then
 * moves the one clock that picks their frames. Drawing works out the visible cell range and
 * rebuilds the quads only when that range differs from the last one built or when _quadsDirty was
 * set by an edit, a frame change or a colour change. Otherwise the kept batches are submitted
 * again, one render command for each that holds quads.
 */
#include "engine/tilemap/TMXLayer.h"

#include "engine/base/Log.h"
#include "engine/renderer/Renderer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Must test the same property as addTileQuad, which multiplies the vertex colours by opacity only
// for premultiplied textures; a mismatch would apply opacity twice or not at all.
BlendFunc blendFor(const Texture2D& texture)
{
    return texture.hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

uint32_t frameAt(const std::vector<TMXAnimationFrame>& frames, uint64_t totalMs, double timeMs)
{
    // totalMs is the divisor and must be above zero; the map reader stores only animations that
    // meet this. With frames of 100 and 200 ms, a clock of 550 gives 250, which passes the first
    // frame, leaves 150 and lands in the second.
    uint64_t t = uint64_t(timeMs) % totalMs;
    for (const TMXAnimationFrame& frame : frames) {
        if (t < frame.durationMs)
            return frame.tileId;
        t -= frame.durationMs;
    }
    return frames.back().tileId;
}

// The texture corner shown at a quad corner (right: x, bottom: y): diagonal flip first, then
// horizontal, then vertical, as the map format defines them.
void cornerTexCoord(uint32_t gid, bool right, bool bottom, float u0, float v0, float u1, float v1, V3F_C4B_T2F& v)
{
    // Works back from the quad corner to the picture, so the flips are undone in reverse order and
    // the swap comes last. With horizontal and diagonal set, the top-left corner gives a true and
    // b false, swapped to false and true: it shows the picture's bottom-left, a quarter turn
    // clockwise.
    bool a = (gid & TMX_TILE_HORIZONTAL_FLAG) ? !right : right;
    bool b = (gid & TMX_TILE_VERTICAL_FLAG) ? !bottom : bottom;
    if (gid & TMX_TILE_DIAGONAL_FLAG)
        std::swap(a, b);
    v.u = a ? u1 : u0;
    v.v = b ? v1 : v0;
}

} // namespace

TMXLayer* TMXLayer::create(TMXLayerInfo info, std::shared_ptr<const TMXTilesets> tilesets, Size mapTileSize)
{
    auto* layer = new TMXLayer();
    return autoreleaseIfInitialized(layer, layer->initWithInfo(std::move(info), std::move(tilesets), mapTileSize));
}

// Fails unless there is exactly one gid for every cell, because rebuildQuads indexes _gids without
// checking. The sizes are tested for being positive first, so the product is never taken from a
// negative number converted to size_t.
bool TMXLayer::initWithInfo(TMXLayerInfo info, std::shared_ptr<const TMXTilesets> tilesets, Size mapTileSize)
{
    if (!Node::init() || !tilesets || info.width <= 0 || info.height <= 0 || mapTileSize.width <= 0 ||
        mapTileSize.height <= 0 || info.gids.size() != size_t(info.width) * size_t(info.height))
        return false;
    _name = std::move(info.name);
    _width = info.width;
    _height = info.height;
    _tileSize = mapTileSize;
    _gids = std::move(info.gids);
    _properties = std::move(info.properties);
    _tilesets = std::move(tilesets);
    setContentSize(Size(float(_width) * _tileSize.width, float(_height) * _tileSize.height));
    // The file's offsets run downwards; the scene's y runs up.
    setPosition(info.offset.x, -info.offset.y);
    setVisible(info.visible);
    setOpacity(uint8_t(std::lround(info.opacity * 255)));
    useSharedGLProgramState(GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MV);
    // Needs _tilesets in place. Flip flags are masked off because _animations is keyed by the bare
    // gid, so a tile and its mirrored copies share one entry.
    for (uint32_t gid : _gids)
        trackAnimation(gid & TMX_TILE_GID_MASK);
    reportUndrawableTiles();
    return getGLProgramState() != nullptr;
}

bool TMXLayer::namesATile(uint32_t gid) const
{
    uint32_t localId = 0;
    const TMXTileset* tileset = _tilesets->find(gid, localId);
    Rect rect;
    // Tilesets without a picture cannot say how many tiles they have.
    return tileset && (!tileset->texture || tileset->rectForLocalId(localId, rect));
}

void TMXLayer::reportUndrawableTiles() const
{
    size_t undrawable = 0;
    for (uint32_t gid : _gids) {
        if ((gid & TMX_TILE_GID_MASK) == 0)
            continue;
        uint32_t localId = 0;
        const TMXTileset* tileset = _tilesets->find(gid, localId);
        Rect rect;
        if (!tileset || !tileset->rectForLocalId(localId, rect))
            ++undrawable;
    }
    if (undrawable > 0)
        log("<TMXLayer> layer '%s': %zu tiles name no tile of a tileset picture and are not drawn", _name.c_str(),
            undrawable);
}

void TMXLayer::trackAnimation(uint32_t gid)
{
    if (gid == 0 || _animations.count(gid))
        return;
    uint32_t localId = 0;
    const TMXTileset* tileset = _tilesets->find(gid, localId);
    if (!tileset)
        return;
    const auto found = tileset->info.animations.find(localId);
    if (found == tileset->info.animations.end())
        return;
    Animation animation;
    // Points into the tileset's own frame list instead of copying it; the layer's shared _tilesets
    // pointer keeps that list alive.
    animation.frames = &found->second;
    for (const TMXAnimationFrame& frame : found->second)
        animation.totalMs += frame.durationMs;
    animation.shownTileId = frameAt(found->second, animation.totalMs, _animationTimeMs);
    const bool first = _animations.empty();
    _animations.emplace(gid, animation);
    if (first)
        scheduleUpdate();
}

// ---- tiles ----

bool TMXLayer::cellIndex(const Vec2& cell, size_t& index) const
{
    // The negated form also refuses NaN, for which the comparisons are false. The test comes
    // before the cast in the index, since -0.5 would otherwise truncate to column 0.
    if (!(cell.x >= 0 && cell.y >= 0 && cell.x < float(_width) && cell.y < float(_height)))
        return false;
    index = size_t(cell.y) * size_t(_width) + size_t(cell.x);
    return true;
}

uint32_t TMXLayer::getTileGIDAt(const Vec2& cell, uint32_t* flags) const
{
    size_t index = 0;
    const uint32_t gid = cellIndex(cell, index) ? _gids[index] : 0;
    if (flags)
        *flags = gid & TMX_TILE_FLIPPED_ALL;
    return gid & TMX_TILE_GID_MASK;
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& cell)
{
    setTileGID(gid & TMX_TILE_GID_MASK, cell, gid & TMX_TILE_FLIPPED_ALL);
}

// Flags are taken only from the separate argument; those inside gid are masked away, which is why
// the two-argument form splits them off first. The quads are not touched here but left to the next
// draw.
void TMXLayer::setTileGID(uint32_t gid, const Vec2& cell, uint32_t flags)
{
    size_t index = 0;
    if (!cellIndex(cell, index)) {
        log("<TMXLayer> setTileGID: cell (%g, %g) is outside layer '%s'", double(cell.x), double(cell.y),
            _name.c_str());
        return;
    }
    gid &= TMX_TILE_GID_MASK;
    if (gid != 0 && !namesATile(gid)) {
        log("<TMXLayer> setTileGID: gid %u names no tile of the tilesets of layer '%s'", gid, _name.c_str());
        return;
    }
    const uint32_t stored = gid == 0 ? 0 : gid | (flags & TMX_TILE_FLIPPED_ALL);
    if (_gids[index] == stored)
        return;
    _gids[index] = stored;
    trackAnimation(gid);
    _quadsDirty = true;
}

void TMXLayer::removeTileAt(const Vec2& cell) { setTileGID(0, cell, 0); }

// Does not check the range, so cells outside give positions beyond the layer. Rows count down
// while y runs up: with 10 rows of 32-pixel tiles, row 0 starts at y = 9 * 32 = 288.
Vec2 TMXLayer::getPositionAt(const Vec2& cell) const
{
    return Vec2(std::floor(cell.x) * _tileSize.width, (float(_height) - 1 - std::floor(cell.y)) * _tileSize.height);
}

// ---- animation ----

void TMXLayer::update(float dt)
{
    _animationTimeMs += double(dt) * 1000.0;
    for (auto& [gid, animation] : _animations) {
        const uint32_t shown = frameAt(*animation.frames, animation.totalMs, _animationTimeMs);
        if (shown != animation.shownTileId) {
            animation.shownTileId = shown;
            _quadsDirty = true;
        }
    }
}

// ---- drawing ----

TMXLayer::CellRange TMXLayer::visibleCells(const Renderer* renderer, const Mat4& transform) const
{
    // The view of the pass being collected (the screen, or the render target drawn into).
    const Rect& view = renderer->getViewRect();
    // All four corners are transformed because a rotated layer sees the view as a slanted shape,
    // whose bounding box two corners would not give.
    const Mat4 toLayer = transform.inverse();
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const Vec2 corner : {view.origin, Vec2(view.getMaxX(), view.origin.y), Vec2(view.origin.x, view.getMaxY()),
                              Vec2(view.getMaxX(), view.getMaxY())}) {
        const Vec2 p = toLayer.transformPoint(corner);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Widens the box so that tiles reaching out of cells just off screen are still drawn. With
    // 32-pixel cells, a left edge at 70 starts at column 2; an overhang of 16 moves it to 54 and
    // column 1.
    const float reach = _tilesets->getOverhang();
    const auto column = [this](float x) { return int(std::floor(x / _tileSize.width)); };
    const auto row = [this](float y) { return _height - 1 - int(std::floor(y / _tileSize.height)); };
    CellRange range{std::max(0, column(minX - reach)), std::min(_width - 1, column(maxX + reach)),
                    std::max(0, row(maxY + reach)), std::min(_height - 1, row(minY - reach))};
    // A layer out of view gets the same default range whichever side it lies on, so moving about
    // off screen does not cause rebuilds.
    if (range.firstColumn > range.lastColumn || range.firstRow > range.lastRow)
        return CellRange{};
    return range;
}

TMXLayer::Batch& TMXLayer::batchFor(int tileset)
{
    // Overhanging tiles cover their neighbours, so the cell order is kept and a new batch starts
    // whenever the tileset changes; otherwise every tileset has one batch.
    if (_tilesets->tilesOverhang()) {
        if (_batches.empty() || _batches.back().tileset != tileset)
            _batches.push_back(Batch{tileset, {}});
        return _batches.back();
    }
    // Relies on rebuildQuads having sized _batches so that a batch's position equals its tileset
    // index.
    return _batches[size_t(tileset)];
}

void TMXLayer::rebuildQuads(const CellRange& range)
{
    if (_tilesets->tilesOverhang()) {
        _batches.clear();
    } else {
        _batches.resize(_tilesets->size());
        for (size_t i = 0; i < _batches.size(); ++i) {
            _batches[i].tileset = int(i);
            _batches[i].quads.clear();
        }
    }
    // Right-down: rows from the top, each from the left, so lower rows cover the rows above.
    for (int row = range.firstRow; row <= range.lastRow; ++row)
        for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
            const uint32_t gid = _gids[size_t(row) * size_t(_width) + size_t(column)];
            if (gid & TMX_TILE_GID_MASK)
                addTileQuad(column, row, gid);
        }
    _builtRange = range;
    _quadsDirty = false;
}

void TMXLayer::addTileQuad(int column, int row, uint32_t gid)
{
    const uint32_t id = gid & TMX_TILE_GID_MASK;
    const int index = _tilesets->indexForGID(id);
    if (index < 0)
        return;
    const TMXTileset& tileset = (*_tilesets)[size_t(index)];
    uint32_t localId = id - tileset.info.firstGid;
    // Every cell of an animated tile shows the frame of the layer's one clock.
    if (const auto animation = _animations.find(id); animation != _animations.end())
        localId = animation->second.shownTileId;
    Rect rect;
    // Tests the tile actually shown, which for an animation may not be the one in the cell. The
    // texture is dereferenced next, so success has to mean that the tileset has one.
    if (!tileset.rectForLocalId(localId, rect))
        return;
    const Texture2D& texture = *tileset.texture;
    const float texWidth = float(texture.getPixelsWide()), texHeight = float(texture.getPixelsHigh());
    const float u0 = rect.getMinX() / texWidth, u1 = rect.getMaxX() / texWidth;
    const float v0 = rect.getMinY() / texHeight, v1 = rect.getMaxY() / texHeight;
    // Tiles sit on the lower-left corner of their cell and grow right and up.
    const float x0 = float(column) * _tileSize.width + tileset.info.tileOffset.x;
    const float y0 = float(_height - 1 - row) * _tileSize.height - tileset.info.tileOffset.y;
    const float x1 = x0 + rect.size.width, y1 = y0 + rect.size.height;

    const uint8_t opacity = getDisplayedOpacity();
    const Color3B& color = getDisplayedColor();
    const bool premultiply = texture.hasPremultipliedAlpha();
    // Colour and opacity are baked into the vertices, so updateColor has to mark the quads dirty.
    // For a premultiplied texture, 200 at opacity 128 becomes 200 * 128 / 255 = 100.
    const auto channel = [&](uint8_t c) { return premultiply ? uint8_t(unsigned(c) * opacity / 255) : c; };
    V3F_C4B_T2F_Quad quad;
    const struct {
        V3F_C4B_T2F* vertex;
        bool right, bottom;
    } corners[] = {{&quad.tl, false, false}, {&quad.tr, true, false}, {&quad.bl, false, true}, {&quad.br, true, true}};
    for (const auto& corner : corners) {
        V3F_C4B_T2F& v = *corner.vertex;
        v.x = corner.right ? x1 : x0;
        v.y = corner.bottom ? y0 : y1;
        v.r = channel(color.r);
        v.g = channel(color.g);
        v.b = channel(color.b);
        v.a = opacity;
        cornerTexCoord(gid, corner.right, corner.bottom, u0, v0, u1, v1, v);
    }
    batchFor(index).quads.push_back(quad);
}

void TMXLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t)
{
    const CellRange range = visibleCells(renderer, transform);
    if (_quadsDirty || !(range == _builtRange))
        rebuildQuads(range);
    for (const Batch& batch : _batches) {
        // Also guards the texture dereference below: a tileset without a picture can have a batch
        // here, but an empty one.
        if (batch.quads.empty())
            continue;
        const TMXTileset& tileset = (*_tilesets)[size_t(batch.tileset)];
        QuadCommand command;
        command.texture = tileset.texture.get();
        command.programState = drawingProgramState();
        command.blendFunc = blendFor(*tileset.texture);
        command.quads = batch.quads.data();
        command.quadCount = batch.quads.size();
        command.modelView = transform;
        renderer->addCommand(command);
    }
}

} // namespace engine
