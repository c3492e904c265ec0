// The map's picture: pieces requested around the view, composed into one render target shown by
// one sprite, preloading ahead of the focus, release and rebuild, the break and the editor overlay.

#include "FrameWork/FW_Effect/BreakSprite.h"
#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/FW_FrameWork/SmartResolution.h"
#include "FrameWork/FW_GameScene/CAstar.h"
#include "FrameWork/FW_GameScene/CGameMap.h"
#include "FrameWork/FW_GameScene/CMapImageAsynLoader.h"
#include "FrameWork/FW_GameScene/CMapResLinkMgr.h"
#include "FrameWork/FW_GameScene/MapPeers.h"
#include "FrameWork/FW_Loader/CLoadMgr.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/GLView.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kMapLayer = 0;
constexpr int kToolZOrder = 10;
// 256 / 32 = 8 tiles per piece side; it turns tile columns and rows into pieces and back.
constexpr int kTilesPerPiece = CGameMap::kPieceSize / CGameMap::kTileSize;
// The three limits all count from the start of the break, not from the previous stage; updateBreak
// compares them with one elapsed time.
constexpr int64_t kBreakAfterMs = 100;
constexpr int64_t kFallAfterMs = 800;
constexpr int64_t kBreakEndMs = 4200;

engine::Size windowSize() { return engine::Director::getInstance()->getWinSize(); }

// The column comes first, so column 3, row 2 gives "pic3_2.jpg". The folder must already end with
// its separator. The 32 bytes hold even the longest pair of ints with the terminator.
std::string pieceName(const std::string& folder, int col, int row)
{
    char name[32];
    std::snprintf(name, sizeof name, "pic%d_%d.jpg", col, row);
    return folder + name;
}

// The five pieces centred on piece a along one axis of n pieces, shifted to stay inside.
void blockAround(int a, int n, int& first, int& end)
{
    // The end is exclusive. With n = 20, a = 7 gives 5 to 9, a = 1 gives 0 to 4 and a = 19 gives
    // 15 to 19. An axis shorter than five pieces is taken whole, and n = 0 gives an empty range.
    const int e = a >= 3 ? a + 3 : 5;
    end = std::min(e, n);
    first = std::max(end - 5, 0);
}

int sign(float v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// C's % keeps the dividend's sign, as the camera's offsets need.
int modPiece(int v) { return v % CGameMap::kPieceSize; }

// Autoreleased, or null when the texture cannot be shown.
se::CCBreakSprite* createBreakSprite(engine::Texture2D* texture)
{
    auto* sprite = new se::CCBreakSprite();
    return engine::autoreleaseIfInitialized(sprite, sprite->initWithTextrue(texture));
}

// The ranges from 100 and from 400 match the D and M labels of drawToolBlocks. Zero never arrives
// here, because that method skips empty cells.
engine::Color4F toolColour(int value)
{
    switch (value) {
    case 1:
        return {0.2f, 0.4f, 0.8f, 0.5f};
    case 2:
        return {0.6f, 0.8f, 0.0f, 0.5f};
    case 3:
        return {1.0f, 0.0f, 0.0f, 0.5f};
    case 4:
        return {0.0f, 1.0f, 1.0f, 0.5f};
    default:
        break;
    }
    if (value >= 100 && value < 400)
        return {0.8f, 0.2f, 1.0f, 0.6f};
    if (value >= 400)
        return {0.0f, 1.0f, 1.0f, 0.5f};
    // Values without a meaning of their own: grey, so they still show.
    return {0.5f, 0.5f, 0.5f, 0.5f};
}

} // namespace

void CMapImageAsynLoader::onLoad(engine::Texture2D* texture)
{
    // A loader that delivers no texture gets a second chance through the texture cache, by its
    // path. If that fails too, render still runs with null so that the request is closed.
    if (!texture && !m_fullPath.empty())
        texture = engine::TextureCache::getInstance().addImage(m_fullPath);
    // Must stay the last statement: render deletes this loader when it is in the pending set, so
    // no member may be touched afterwards.
    m_map->render(texture, m_mapId, m_col, m_row, this);
}

// Never below 1: a window 960 high gives 1.5, one 480 high stays at 1.
void CGameMap::computeNormalScale() { m_fNormalScale = std::max(1.0f, windowSize().height / 640.0f); }

void CGameMap::createRenderTarget()
{
    m_pRenderTexture = engine::RenderTexture::create(kTargetWidth, kTargetHeight);
    if (!m_pRenderTexture)
        return;
    // The member keeps its own reference, given back in dropRenderTarget. The map sprite is not
    // retained; the layer keeps it alive, so its pointer must be cleared whenever it is taken off
    // the scene.
    m_pRenderTexture->retain();
    m_pRenderTexture->clear(0, 0, 0, 1);
    m_pMapSprite = engine::Sprite::createWithTexture(m_pRenderTexture->getTexture());
    CLayerManager::instance()->AddToLayer(kMapLayer, m_pMapSprite, 0);
}

void CGameMap::createTiledMapNode()
{
    m_pTiledMapNode = engine::Node::create();
    m_pTiledMapNode->setAnchorPoint(engine::Vec2(0, 0));
    m_pTiledMapNode->setVisible(false);
    CLayerManager::instance()->AddToLayer(kMapLayer, m_pTiledMapNode, 0);
}

void CGameMap::createPictureNodes()
{
    createRenderTarget();
    createTiledMapNode();
    // One sprite for each piece of the window, 5 * 4 = 20. They are never added to a scene, so the
    // retain is what keeps them alive until destroyPictureNodes releases them.
    for (int i = 0; i < kWindowCols * kWindowRows; ++i) {
        engine::Sprite* sprite = engine::Sprite::create();
        sprite->retain();
        sprite->setAnchorPoint(engine::Vec2(0, 0));
        // Belongs with the positions in drawWindow, where y grows with the piece row, starting at
        // 0 for the window's top row. Changing one without the other turns the pieces over or puts
        // the rows in the wrong order.
        sprite->setFlippedY(true);
        m_pieceSprites.push_back(sprite);
    }
}

void CGameMap::destroyPictureNodes()
{
    // The loaders hold a pointer to this map, so those still on their way are deleted before the
    // rest is taken down. A delivered loader is no longer in the set, hence not deleted twice.
    for (CMapImageAsynLoader* loader : m_pendingLoaders)
        delete loader;
    m_pendingLoaders.clear();
    releaseToolUse();
    if (m_pBreakSprite) {
        m_pBreakSprite->removeFromParent();
        m_pBreakSprite = nullptr;
    }
    for (engine::Sprite* sprite : m_pieceSprites)
        sprite->release();
    m_pieceSprites.clear();
    dropRenderTarget();
}

// Clears every pointer after letting go, so it can run twice in a row, and reloadRenderTexture can
// tell from the null target that there is something to rebuild.
void CGameMap::dropRenderTarget()
{
    if (m_pMapSprite)
        m_pMapSprite->removeFromParent();
    m_pMapSprite = nullptr;
    if (m_pTiledMapNode) {
        m_pTiledMapNode->removeAllChildren();
        m_pTiledMapNode->removeFromParent();
    }
    m_pTiledMapNode = nullptr;
    if (m_pRenderTexture)
        m_pRenderTexture->release();
    m_pRenderTexture = nullptr;
}

// One slot per piece (one for a single image); the pieces already held keep their slots.
void CGameMap::resizePieceTextures()
{
    // Negative piece counts count as zero. A map of 10 by 8 pieces gets 80 slots.
    const size_t slots = m_bSingleImage ? 1 : size_t(std::max(m_pieceCols, 0)) * size_t(std::max(m_pieceRows, 0));
    // Slots beyond the new size hold references that resize would simply forget, so they are
    // released first.
    for (size_t i = slots; i < m_pieceTextures.size(); ++i)
        if (m_pieceTextures[i])
            m_pieceTextures[i]->release();
    m_pieceTextures.resize(slots, nullptr);
}

// The vector ends up empty, not just filled with nulls: update relies on that to stop before
// drawWindow reads slot 0 of a single image.
void CGameMap::releasePieceTextures()
{
    for (engine::Texture2D*& texture : m_pieceTextures) {
        if (texture)
            texture->release();
        texture = nullptr;
    }
    m_pieceTextures.clear();
}

// Slots run row by row: with 10 columns, column 3 of row 2 is slot 2 * 10 + 3 = 23. Returns -1 for
// a piece outside the map; a single image has only (0, 0).
int CGameMap::pieceSlot(int col, int row) const
{
    if (m_bSingleImage)
        return col == 0 && row == 0 && !m_pieceTextures.empty() ? 0 : -1;
    if (col < 0 || row < 0 || col >= m_pieceCols || row >= m_pieceRows)
        return -1;
    const size_t slot = size_t(row) * size_t(m_pieceCols) + size_t(col);
    // The piece counts and the vector are set separately, so a slot valid by the counts may not
    // exist yet.
    return slot < m_pieceTextures.size() ? int(slot) : -1;
}

engine::Texture2D* CGameMap::getPieceTexture(int col, int row) const
{
    const int slot = pieceSlot(col, row);
    return slot < 0 ? nullptr : m_pieceTextures[size_t(slot)];
}

engine::Texture2D* CGameMap::getCurMapTexture() const
{
    return m_pRenderTexture ? m_pRenderTexture->getTexture() : nullptr;
}

void CGameMap::clearRenderTarget()
{
    if (m_pRenderTexture)
        m_pRenderTexture->clear(0, 0, 0, 1);
}

void CGameMap::update()
{
    // With the target released the whole step rests, the units and the break included, until
    // reloadRenderTexture clears the flag.
    if (m_bRTReleased)
        return;
    // Comes before the dirty test, because the end of a break marks the window dirty and it is
    // then drawn in this same frame.
    updateBreak();
    mapPeers().updateUnits();
    if (m_curWindowCol == kUnsetWindow || !m_bDirty) {
        updateToolUse(false);
        return;
    }
    // The overlay is drawn relative to the window, so a dirty window forces it to be rebuilt even
    // if no block has changed.
    updateToolUse(true);
    if (m_bTileMap) {
        m_bDirty = false;
        return;
    }
    // The dirty flag stays set here, so the window is drawn as soon as there are slots.
    if (m_pieceTextures.empty())
        return;
    m_bDirty = false;
    if (m_bBreaking)
        clearRenderTarget();
    else
        drawWindow();
}

// Composes the pieces that have arrived; missing ones stay black and use up no sprite. Each
// arrival marks the window dirty through render, so the picture fills in over several frames. A
// single image needs its one slot to exist, which update has checked.
void CGameMap::drawWindow()
{
    if (!m_pRenderTexture)
        return;
    m_pRenderTexture->beginWithClear(0, 0, 0, 1);
    size_t used = 0;
    auto draw = [&](engine::Texture2D* texture, int left, int top) {
        if (!texture || used >= m_pieceSprites.size())
            return;
        engine::Sprite* sprite = m_pieceSprites[used++];
        sprite->setTexture(texture);
        // The sprites are reused, so the rectangle is set again for each texture; otherwise a
        // piece would be cut to the size of the one the sprite showed before.
        sprite->setTextureRect(engine::Rect(0, 0, texture->getContentSize().width, texture->getContentSize().height));
        sprite->setPosition(engine::Vec2(float(left), float(top)));
        sprite->visit();
    };
    if (m_bSingleImage) {
        draw(m_pieceTextures[0], 0, 0);
    } else {
        // Clipped to the map, so a window at the right or lower edge leaves black space. With the
        // window at column 3, piece column 5 is drawn at x = 2 * 256 = 512.
        const int endCol = std::min(m_pieceCols, m_curWindowCol + kWindowCols);
        const int endRow = std::min(m_pieceRows, m_curWindowRow + kWindowRows);
        for (int r = std::max(m_curWindowRow, 0); r < endRow; ++r)
            for (int c = std::max(m_curWindowCol, 0); c < endCol; ++c)
                draw(getPieceTexture(c, r), (c - m_curWindowCol) * kPieceSize, (r - m_curWindowRow) * kPieceSize);
    }
    m_pRenderTexture->end();
}

// Moves the window so that its top left piece is (col, row). Negative pieces, or no current map,
// leave the old window as it is. Force lets the same window through, to have it drawn again.
void CGameMap::loadTile(int col, int row, bool force)
{
    if (col < 0 || row < 0 || m_curMapId <= 0)
        return;
    if (col == m_curWindowCol && row == m_curWindowRow && !force)
        return;
    // Must run before the window members change, since it compares the new window with the old
    // one. A tile map has no pieces, but its window still moves for the overlay.
    if (!m_bTileMap)
        requestPieceImages(col, row);
    m_curWindowCol = col;
    m_curWindowRow = row;
    m_bDirty = true;
}

// Requests the pieces of the window at (col, row) that the old window does not already cover.
void CGameMap::requestPieceImages(int col, int row)
{
    const bool oldSet = m_curWindowCol != kUnsetWindow && m_curWindowRow != kUnsetWindow;
    // Both ends are inclusive. Moving from column 2 to 3 gives an overlap of 3 to 6, so only
    // column 7 is requested. A jump from 0 to 6 gives 6 to 4, an empty range, and the whole window
    // is requested.
    const int overlapCol0 = std::max(m_curWindowCol, col), overlapCol1 = std::min(m_curWindowCol, col) + kWindowCols - 1;
    const int overlapRow0 = std::max(m_curWindowRow, row), overlapRow1 = std::min(m_curWindowRow, row) + kWindowRows - 1;
    auto overlaps = [&](int c, int r) {
        return oldSet && c >= overlapCol0 && c <= overlapCol1 && r >= overlapRow0 && r <= overlapRow1;
    };
    if (m_bSingleImage) {
        loadMapImage(m_picFolder + std::to_string(m_loadedResId) + ".jpg", m_curMapId, 0, 0);
        return;
    }
    const int endCol = std::min(m_pieceCols, col + kWindowCols);
    const int endRow = std::min(m_pieceRows, row + kWindowRows);
    for (int c = col; c < endCol; ++c)
        for (int r = row; r < endRow; ++r)
            if (m_bRTReleased || !overlaps(c, r))
                loadMapImage(pieceName(m_picFolder, c, r), m_curMapId, c, r);
}

void CGameMap::loadMapImage(const std::string& path, int mapId, int col, int row)
{
    auto* loader = new CMapImageAsynLoader(this, col, row, mapId);
    // Registered before load starts, because render deletes only loaders it finds in this set.
    // Inserted afterwards, one that delivers at once would never be deleted.
    m_pendingLoaders.insert(loader);
    // May deliver at once, which discards the loader.
    loader->load(path);
}

void CGameMap::render(engine::Texture2D* texture, int mapId, int col, int row, CMapImageAsynLoader* loader)
{
    // A piece that arrives after the map has changed is dropped, but its loader is still removed
    // below.
    if (mapId == m_curMapId) {
        const int slot = pieceSlot(col, row);
        // The first texture for a slot wins. A repeated request changes nothing, so no reference
        // is taken twice; the one taken here is given back when the slot is released.
        if (texture && slot >= 0 && !m_pieceTextures[size_t(slot)]) {
            texture->retain();
            m_pieceTextures[size_t(slot)] = texture;
        }
        m_bDirty = true;
    }
    // The erase doubles as the ownership test: a null loader or one not in the set is left alone.
    if (loader && m_pendingLoaders.erase(loader))
        delete loader;
}

void CGameMap::refreshCurrentMap()
{
    mapPeers().refreshUnits();
    const bool unset = m_curWindowCol == kUnsetWindow || m_curWindowRow == kUnsetWindow;
    // An unset window starts at piece (0, 0), which requests its pieces; a set one is kept and
    // mainly marked for drawing.
    loadTile(unset ? 0 : m_curWindowCol, unset ? 0 : m_curWindowRow, true);
}

void CGameMap::onResize()
{
    // Without a size no map has been loaded, so there is nothing to place.
    if (m_mapWidth <= 0 || m_mapHeight <= 0)
        return;
    refreshCurrentMap();
    setMapPos(0, 0);
    m_bDirty = true;
}

void CGameMap::setMapPos(int x, int y)
{
    const engine::Size win = windowSize();
    const float halfTarget = kTargetHeight * 0.5f;
    if (!m_bTileMap) {
        // The position is the centre of the target, chosen so that at (0, 0) its top left corner
        // meets the window's. With a window 640 high that is (640, 640 - 512 = 128), and the top
        // edge lies at 128 + 512 = 640.
        const engine::Vec2 pos(float(x) + kTargetWidth * 0.5f, float(y) + win.height - halfTarget);
        if (m_pMapSprite)
            m_pMapSprite->setPosition(pos);
        if (m_pToolSprite)
            m_pToolSprite->setPosition(pos);
        return;
    }
    // Here x and y are the view's offset in the map, and only the part inside a piece moves the
    // overlay, because its content already starts at the window's piece: x = 300 shifts it left by
    // 44.
    if (m_pToolSprite)
        m_pToolSprite->setPosition(engine::Vec2(kTargetWidth * 0.5f - float(modPiece(x)),
                                                float(modPiece(y)) + win.height - halfTarget));
    if (m_pTiledMapNode) {
        // The s terms make up for the scale about the window's centre and vanish at s = 1; s = 2
        // in a window 960 wide adds 480 * 1 / 2 = 240 to x. The scale must not be zero. At s = 1
        // and y = 0 the map's top edge meets the window's top.
        const float s = m_fScale;
        m_pTiledMapNode->setPosition(engine::Vec2(-float(x) + win.width * 0.5f * (s - 1) / s,
                                                  win.height + float(y) - float(m_mapHeight) -
                                                      win.height * 0.5f * (s - 1) / s));
    }
}

void CGameMap::initPreloadFocus()
{
    // (-1, -1) means no focus yet: the next preloadMapByFocus only records its tile, since a
    // direction needs two positions.
    m_lastFocusTile = engine::Vec2(-1, -1);
    m_lastDirection = engine::Vec2(-1, -1);
    m_lastPredictPiece = engine::Vec2(-1, -1);
}

// Corners are in pieces, and rightBottom is exclusive. Either pointer may be null when only one
// corner is wanted.
void CGameMap::getImgBorder(const engine::Vec2& piece, engine::Vec2* leftTop, engine::Vec2* rightBottom) const
{
    int left = 0, right = 0, top = 0, bottom = 0;
    blockAround(int(piece.x), m_mapWidth / kPieceSize, left, right);
    blockAround(int(piece.y), m_mapHeight / kPieceSize, top, bottom);
    if (leftTop)
        *leftTop = engine::Vec2(float(left), float(top));
    if (rightBottom)
        *rightBottom = engine::Vec2(float(right), float(bottom));
}

void CGameMap::getImgBorder(const engine::Vec2& piece, engine::Vec2& leftTop, engine::Vec2& rightBottom) const
{
    getImgBorder(piece, &leftTop, &rightBottom);
}

// Guesses from the focus, given in map pixels, where the view is heading and queues the pieces
// ahead. It works once per change of tile at most.
void CGameMap::preloadMapByFocus(int x, int y)
{
    if (m_bTileMap || m_bSingleImage)
        return;
    const engine::Vec2 tile(float(x / kTileSize), float(y / kTileSize));
    if (m_lastFocusTile == engine::Vec2(-1, -1)) {
        if (x != 0 || y != 0)
            m_lastFocusTile = tile;
        return;
    }
    if (tile == m_lastFocusTile)
        return;
    const engine::Vec2 piece(float(int(tile.x) * kTileSize / kPieceSize), float(int(tile.y) * kTileSize / kPieceSize));
    // Each part is -1, 0 or 1, measured from the tile of the last successful preload, so from tile
    // (10, 10) to (12, 9) the direction is (1, -1).
    const engine::Vec2 d(float(sign(tile.x - m_lastFocusTile.x)), float(sign(tile.y - m_lastFocusTile.y)));
    // Still heading the same way and now inside the piece the last preload was centred on: nothing
    // new is queued, and the remembered tile stays.
    if (d == m_lastDirection && piece == m_lastPredictPiece)
        return;
    const engine::Vec2 q(piece.x + d.x, piece.y + d.y);
    engine::Vec2 leftTop, rightBottom;
    getImgBorder(q, &leftTop, &rightBottom);
    // When the loader refuses a piece nothing is remembered, so the next call tries the same step
    // again.
    if (!preloadLine(leftTop, rightBottom, q, d))
        return;
    m_lastFocusTile = tile;
    m_lastDirection = d;
    m_lastPredictPiece = q;
    CLoadMgr::getInstance()->StartAsynLoad();
}

// Queues the leading column and row two pieces ahead of q; false as soon as one is refused.
bool CGameMap::preloadLine(const engine::Vec2& leftTop, const engine::Vec2& rightBottom, const engine::Vec2& q,
                           const engine::Vec2& d)
{
    const int left = int(leftTop.x), top = int(leftTop.y), right = int(rightBottom.x), bottom = int(rightBottom.y);
    auto clampTo = [](int v, int first, int end) { return v < first ? first : v >= end ? end - 1 : v; };
    // With q = (6, 4), direction (1, 0) and a map of 20 by 20, the block is columns 4 to 8 and
    // rows 2 to 6. Column 8 is queued whole, then row 4, which passes through q because there is
    // no vertical movement. The clamp keeps both inside the block at the map's edges.
    const int cx = clampTo(int(q.x) + 2 * int(d.x), left, right);
    const int ry = clampTo(int(q.y) + 2 * int(d.y), top, bottom);
    const std::string folder = getCurMapInfoPath();
    CLoadMgr* loader = CLoadMgr::getInstance();
    for (int r = top; r < bottom; ++r)
        if (!loader->AddAsynImage(pieceName(folder, cx, r)))
            return false;
    for (int c = left; c < right; ++c)
        if (c != cx && !loader->AddAsynImage(pieceName(folder, c, ry)))
            return false;
    return true;
}

void CGameMap::addMapToAsyn(int mapId, int tileCol, int tileRow, bool start)
{
    int resId = 0, kind = 0;
    CMapResLinkMgr::instance()->getResLink(mapId, resId, kind);
    if (kind == kKindTileMap)
        return;
    CLoadMgr* loader = CLoadMgr::getInstance();
    const std::string folder = getMapResPath(mapId, resId, kind);
    if (kind == kKindSingleImage) {
        loader->AddAsynImage(folder + std::to_string(resId) + ".jpg");
        return;
    }
    // Start at zero because a missing block file leaves them untouched, which the test below then
    // catches.
    int cols = 0, rows = 0;
    getMapMaxColAndRow(getMapDataPath(mapId), cols, rows);
    if (cols < 1 || rows < 1) {
        engine::log("<CGameMap::addMapToAsyn>Cannot add map %d", mapId);
        return;
    }
    int left = 0, right = cols, top = 0, bottom = rows;
    // Only -1 for both tiles asks for the whole map. Otherwise at most five by five pieces around
    // the tile are queued: tile column 44 lies in piece 5, which gives columns 3 to 7 on a large
    // map.
    if (tileCol != -1 || tileRow != -1) {
        blockAround(tileCol / kTilesPerPiece, cols, left, right);
        blockAround(tileRow / kTilesPerPiece, rows, top, bottom);
    }
    for (int c = left; c < right; ++c)
        for (int r = top; r < bottom; ++r)
            loader->AddAsynImage(pieceName(folder, c, r));
    if (start)
        loader->StartAsynLoad();
}

void CGameMap::unloadRenderTexture()
{
    engine::log("<><>CGameMap::unloadRenderTexture()");
    // Only the target and its nodes go; the piece textures stay in their slots, ready for the
    // rebuild.
    dropRenderTarget();
    m_bRTReleased = true;
}

void CGameMap::reloadRenderTexture()
{
    if (!m_bRTReleased || m_pRenderTexture)
        return;
    // Remembered before the flag is reset, as it decides below which way the picture comes back.
    const bool wasTileMap = m_bTileMap;
    createRenderTarget();
    createTiledMapNode();
    m_bTileMap = false;
    computeNormalScale();
    engine::log("CGameMap::reloadRenderTexture()");
    if (wasTileMap) {
        loadTileMap(m_loadedResId);
    } else {
        resizePieceTextures();
        refreshCurrentMap();
        mapPeers().refocus();
    }
    // Cleared last on purpose: while it is set, requestPieceImages ignores the overlap with the
    // old window, and without that the unchanged window would request no pieces.
    m_bRTReleased = false;
}

void CGameMap::visitTiledMap()
{
    if (m_pTiledMapNode)
        m_pTiledMapNode->visit();
}

// Builds a breakable copy of the current picture and starts its clock; updateBreak does the rest.
// Every early return comes before any member changes, so a failed call leaves a running break
// alone.
void CGameMap::MapBreak(const engine::Vec2& pos)
{
    se::CCBreakSprite* sprite = nullptr;
    // A tile map has no composed target, so its node is first drawn into one the size of the view.
    if (m_bTileMap) {
        engine::Size frame = engine::Director::getInstance()->getOpenGLView()
                                 ? engine::Director::getInstance()->getOpenGLView()->getFrameSize()
                                 : windowSize();
        const float factor = SmartResolution::sharedResolution()->getScale();
        // The height is always brought to design units, the width only when below 960: at factor
        // 2, a frame of 1920 by 1280 becomes 1920 by 640.
        if (factor > 0) {
            frame.height /= factor;
            if (frame.width < 960)
                frame.width /= factor;
        }
        const int w = int(frame.width), h = int(frame.height);
        engine::RenderTexture* first = engine::RenderTexture::create(w, h);
        engine::RenderTexture* second = engine::RenderTexture::create(w, h);
        if (!first || !second || !m_pTiledMapNode)
            return;
        first->beginWithClear(0, 0, 0, 1);
        m_pTiledMapNode->visit();
        first->end();
        engine::Sprite* copy = engine::Sprite::createWithTexture(first->getTexture());
        // Anchored at the middle of its left side and placed at half the height, the copy covers
        // the second target exactly.
        copy->setAnchorPoint(engine::Vec2(0, 0.5f));
        copy->setPosition(engine::Vec2(0, h * 0.5f));
        second->beginWithClear(0, 0, 0, 1);
        copy->visit();
        second->end();
        sprite = createBreakSprite(second->getTexture());
        if (sprite) {
            sprite->setAnchorPoint(engine::Vec2(0, 0));
            sprite->setPosition(engine::Vec2(w * 0.5f, float(h)));
        }
    } else if (m_pRenderTexture && m_pMapSprite) {
        sprite = createBreakSprite(m_pRenderTexture->getTexture());
        if (sprite) {
            sprite->setAnchorPoint(engine::Vec2(0.5f, 1));
            const engine::Vec2 at = m_pMapSprite->getPosition();
            // Lines up the top left corners: the anchor is the middle of the top edge, so half the
            // target is taken off and half the sprite's own width added. The two may differ in
            // width.
            sprite->setPosition(engine::Vec2(at.x - kTargetWidth * 0.5f + sprite->getContentSize().width * 0.5f,
                                             at.y + kTargetHeight * 0.5f));
        }
    }
    // Without a picture (the render target released) there is nothing to break.
    if (!sprite)
        return;
    m_breakPos = pos;
    m_bBreaking = true;
    // A new break replaces a running one and restarts the clock.
    if (m_pBreakSprite)
        m_pBreakSprite->removeFromParent();
    m_pBreakSprite = sprite;
    CLayerManager::instance()->AddToLayer(kMapLayer, sprite, 0);
    m_breakStartMs = engine::Clock::nowMs();
}

// Moves the break on by at most one stage per call, since the state is read once. After a long
// stall the stages still follow in order, over several frames.
void CGameMap::updateBreak()
{
    if (!m_pBreakSprite)
        return;
    const int64_t elapsed = engine::Clock::nowMs() - m_breakStartMs;
    const int state = m_pBreakSprite->getState();
    if (state == se::CCBreakSprite::kStateWhole && elapsed > kBreakAfterMs) {
        engine::log("timePass index:[%d]", int(elapsed));
        // The break point is given from the map's top, the sprite wants it from the bottom: in a
        // map 2048 high, y = 500 becomes 1548.
        m_pBreakSprite->doBreak(engine::Vec2(m_breakPos.x, float(m_mapHeight) - m_breakPos.y));
        // Hidden only now, once the copy starts to break, so the map does not show through the
        // gaps.
        if (m_bTileMap && m_pTiledMapNode)
            m_pTiledMapNode->setVisible(false);
    } else if (state == se::CCBreakSprite::kStateBroken && elapsed > kFallAfterMs) {
        engine::log("timePass index:[%d]", int(elapsed));
        m_pBreakSprite->doFalloff(0.5f, 3);
    } else if (state == se::CCBreakSprite::kStateFalling && elapsed > kBreakEndMs) {
        m_pBreakSprite->stopAllActions();
        m_pBreakSprite->removeFromParent();
        // The sprite is not retained here, so the pointer may not outlive its removal from the
        // layer.
        m_pBreakSprite = nullptr;
        engine::log("timePass index:[%d]", int(elapsed));
        m_bBreaking = false;
        // The window was cleared while the break ran: it is drawn again, even if the view stays.
        m_bDirty = true;
        if (m_bTileMap && m_pTiledMapNode)
            m_pTiledMapNode->setVisible(true);
    }
}

void CGameMap::activeToolUse()
{
    if (m_pToolSprite)
        return;
    m_pToolSprite = engine::Sprite::create();
    // The sprite has no texture, so its size is set by hand to match the target. The draw node
    // inside then counts from the target's lower left corner, and moving the sprite in setMapPos
    // moves the whole overlay.
    m_pToolSprite->setContentSize(engine::Size(kTargetWidth, kTargetHeight));
    m_pToolSprite->setOpacity(0);
    m_pToolSprite->setPosition(engine::Vec2(kTargetWidth * 0.5f, windowSize().height - kTargetHeight * 0.5f));
    CLayerManager::instance()->AddToLayer(kMapLayer, m_pToolSprite, kToolZOrder);
    m_pToolDrawNode = engine::DrawNode::create();
    // A reference of its own, so the node is still valid in releaseToolUse after its parent has
    // been removed.
    m_pToolDrawNode->retain();
    m_pToolSprite->addChild(m_pToolDrawNode);
}

void CGameMap::releaseToolUse()
{
    if (m_pToolSprite)
        m_pToolSprite->removeFromParent();
    m_pToolSprite = nullptr;
    if (m_pToolDrawNode)
        m_pToolDrawNode->release();
    m_pToolDrawNode = nullptr;
}

void CGameMap::setShowGrid(bool show)
{
    m_bShowGrid = show;
    m_bToolDirty = true;
}

void CGameMap::setShowBlock(bool show)
{
    m_bShowBlock = show;
    m_bToolDirty = true;
}

void CGameMap::updateToolUse(bool force)
{
    if (!m_pToolDrawNode || !(m_bToolDirty || force))
        return;
    m_bToolDirty = false;
    m_pToolDrawNode->clear();
    // The labels are children and are not shapes of the node, so clear alone would leave the old
    // ones in place.
    m_pToolDrawNode->removeAllChildren();
    // Blocks first, so the grid lines stay visible over the coloured cells.
    if (m_bShowBlock)
        drawToolBlocks();
    if (m_bShowGrid)
        drawToolGrid();
}

void CGameMap::drawToolBlocks()
{
    const int firstCol = m_curWindowCol * kTilesPerPiece, firstRow = m_curWindowRow * kTilesPerPiece;
    const int cols = kWindowCols * kTilesPerPiece, rows = kWindowRows * kTilesPerPiece;
    for (int i = firstCol; i < firstCol + cols; ++i) {
        for (int j = firstRow; j < firstRow + rows; ++j) {
            // Without a path finder every cell counts as empty and nothing is drawn.
            const int v = m_pAstar ? m_pAstar->getGridValueByColAndRow(i, j) : 0;
            if (v == 0)
                continue;
            // The upper left corner of the cell inside the target, where y grows upwards. The
            // first row starts at 32 * 32 = 1024, the top edge, and each further row lies 32
            // lower. With the window at piece column 2, tile 18 begins at 576 - 512 = 64.
            const engine::Vec2 from(float(i * kTileSize - m_curWindowCol * kPieceSize),
                                    float((firstRow - j + rows) * kTileSize));
            const engine::Vec2 to(from.x + kTileSize, from.y - kTileSize);
            m_pToolDrawNode->drawSolidRect(from, to, toolColour(v));
            if (v < 100)
                continue;
            // The label gives the number within its range: 103 shows as D3, 405 as M5.
            const std::string text = (v < 400 ? "D" : "M") + std::to_string(v < 400 ? v - 100 : v - 400);
            engine::Label* label = engine::Label::createWithSystemFont(
                text, "Heiti SC", 20, engine::Size::ZERO, engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER);
            if (!label)
                continue;
            label->setPosition(engine::Vec2(from.x + kTileSize * 0.5f, from.y - kTileSize * 0.5f));
            m_pToolDrawNode->addChild(label);
        }
    }
}

// The lines do not depend on the window, because it starts on a piece edge, which is also a tile
// edge. They run from 32 to 1248 across and to 992 upwards; the outer border is left out.
void CGameMap::drawToolGrid()
{
    const engine::Color4F blue(0, 0, 1, 0.5f);
    for (int x = kTileSize; x < kTargetWidth; x += kTileSize)
        m_pToolDrawNode->drawLine(engine::Vec2(float(x), 0), engine::Vec2(float(x), float(kTargetHeight)), blue);
    for (int y = kTileSize; y < kTargetHeight; y += kTileSize)
        m_pToolDrawNode->drawLine(engine::Vec2(0, float(y)), engine::Vec2(float(kTargetWidth), float(y)), blue);
}
