/*
 * Loads and unloads the current map. A map id is linked to a resource id and a kind: the map id
 * names the block file with the size, walk grid, areas and blocks, while the resource names the
 * picture, which several map ids may share. loadMap therefore reads the block file each time but
 * rebuilds the picture only when the resource changes. m_loadedResId and m_picFolder remember what
 * is on show, and unLoadMap releases by them.
 */
#include "FrameWork/FW_GameScene/CGameMap.h"

#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/FW_FrameWork/CTouchLayer.h"
#include "FrameWork/FW_GameScene/CAstar.h"
#include "FrameWork/FW_GameScene/CMapResLinkMgr.h"
#include "FrameWork/FW_GameScene/MapPeers.h"
#include "FrameWork/FW_Loader/CLoadMgr.h"
#include "FrameWork/FW_Util/DataReadBuff.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Sprite.h"
#include "engine/tilemap/TMXMapInfo.h"
#include "engine/tilemap/TMXTiledMap.h"

#include <cstdio>

namespace {

struct ResLink {
    int resId = 0;
    int kind = 0;
};

// Both fields start at 0, so if getResLink writes nothing the result is resource 0, which loadMap
// takes as no picture.
ResLink linkOf(int mapId)
{
    ResLink link;
    CMapResLinkMgr::instance()->getResLink(mapId, link.resId, link.kind);
    return link;
}

const char* folderWord(int kind)
{
    switch (kind) {
    case CGameMap::kKindSingleImage:
        return "OSMap";
    case CGameMap::kKindPieces:
        return "CUTMap";
    default:
        return "TILEMap";
    }
}

std::string tileMapFolder() { return std::string(CGameMap::kMapRoot) + "TILEMap\\"; }
std::string tileMapFile(int resId) { return tileMapFolder() + std::to_string(resId) + ".tmx"; }
std::string tileMapExtraFile(int resId) { return tileMapFolder() + std::to_string(resId) + "_Ex.bin"; }

// The extra data of a tile map, or nothing when the file is missing or unusable.
bool readTileMapExtra(int resId, engine::TMXExtraData& extra)
{
    CDataReadBuff file;
    if (!file.Load(tileMapExtraFile(resId)))
        return false;
    TileMapExtraData data;
    // Only Complete counts here, and extra is written after this check, so a failure leaves the
    // caller's struct untouched.
    if (readTileMapExtraFile(file.GetData(), file.GetSize(), data) != DataFileResult::Complete)
        return false;
    extra.width = data.width;
    extra.height = data.height;
    extra.hiddenLayerCounts = std::move(data.hiddenLayerCounts);
    return true;
}

} // namespace

CGameMap* CGameMap::instance()
{
    static CGameMap* map = new CGameMap();
    return map;
}

CGameMap::CGameMap() { init(); }

CGameMap::~CGameMap() { Destory(); }

void CGameMap::init()
{
    m_pMapSprite = nullptr;
    m_pTiledMapNode = nullptr;
    m_bTileMap = false;
    m_curMapId = 0;
    m_bSingleImage = false;
    m_bDirty = false;
    m_bBreaking = false;
    m_fScale = 1.0f;
    // Owned by this object until Destory; a second init without it would leak the path finder.
    m_pAstar = new CAstar();
    // The map layer scales about the screen centre.
    if (engine::Node* layer = CLayerManager::instance()->GetLayer(0)) {
        layer->setContentSize(engine::Director::getInstance()->getWinSize());
        layer->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    }
    m_windowCols = kWindowCols;
    m_windowRows = kWindowRows;
    m_curWindowCol = m_curWindowRow = kUnsetWindow;
    initPreloadFocus();
    computeNormalScale();
    createPictureNodes();
    resizePieceTextures();
    m_pToolSprite = nullptr;
    m_pToolDrawNode = nullptr;
    m_bShowGrid = m_bShowBlock = m_bToolDirty = false;
    // The lambda holds this, so Destory has to take it out of the loader again.
    CLoadMgr::getInstance()->setMapImageQueue(
        [this](int mapId, int tileCol, int tileRow, bool start) { addMapToAsyn(mapId, tileCol, tileRow, start); });
}

bool CGameMap::loadMap(int mapId, bool, int tileCol, int tileRow)
{
    const ResLink link = linkOf(mapId);
    bool pictureChanges = false;
    if (link.resId != m_loadedResId) {
        // Has to run before the members below change: unLoadMap chooses what to release by the old
        // m_bTileMap, m_bSingleImage and m_loadedResId. It also sets m_loadedResId to -1, so the
        // new id is stored after it.
        unLoadMap();
        m_loadedResId = link.resId;
        pictureChanges = true;
    }
    if (link.resId == 0)
        return false;
    m_curMapId = mapId;
    if (mapId < 1)
        return false;
    m_bSingleImage = link.kind == kKindSingleImage;
    loadGridData(mapId);
    // Needs the map size from loadGridData and the new m_bSingleImage, so it follows both.
    initPreData();
    // Tile 0, 0 means no position and leaves the view alone; 0, 5 still places it.
    if (tileCol != 0 || tileRow != 0)
        mapPeers().placeView(tileCol * kTileSize, tileRow * kTileSize);
    if (pictureChanges) {
        if (link.kind == kKindTileMap) {
            loadTileMap(link.resId);
        } else {
            m_bTileMap = false;
            if (m_pMapSprite)
                m_pMapSprite->setVisible(true);
            if (m_pTiledMapNode)
                m_pTiledMapNode->setVisible(false);
            // At most 31 bytes are needed, counting an 11-character number and the terminator.
            // Resource 12 with a non-zero kind gives assets\map\CUTMap\12\.
            char folder[64];
            std::snprintf(folder, sizeof folder, "assets\\map\\%s\\%d\\", link.kind != 0 ? "CUTMap" : "OSMap",
                          link.resId);
            m_picFolder = folder;
            resizePieceTextures();
            if (m_bSingleImage)
                computeNormalScale();
            mapPeers().scaleMap(m_bSingleImage ? m_fNormalScale : 1.0f);
        }
    }
    initPreloadFocus();
    mapPeers().loadUnits(mapId);
    return true;
}

// The window goes back to unset and the piece grid follows the map's size.
void CGameMap::initPreData()
{
    m_pieceCols = m_bSingleImage ? 0 : m_mapWidth / kPieceSize;
    m_pieceRows = m_bSingleImage ? 0 : m_mapHeight / kPieceSize;
    m_curWindowCol = m_curWindowRow = kUnsetWindow;
}

bool CGameMap::isFullMapById(int mapId) const
{
    return mapId != 0 && linkOf(mapId).kind == kKindSingleImage;
}

std::string CGameMap::getMapResPath(int, int resId, int kind) const
{
    if (kind == kKindTileMap)
        return tileMapFolder();
    if (kind != kKindSingleImage && kind != kKindPieces)
        return kMapRoot;
    return std::string(kMapRoot) + folderWord(kind) + "\\" + std::to_string(resId) + "\\";
}

// The folder follows the resource but the file name follows the map id, so maps sharing a picture
// keep separate data: map 7 on resource 12, in pieces, gives CUTMap\12\7, and getMapDataPath adds
// _block.bin.
std::string CGameMap::getMapInfoPath(int mapId, int resId, int kind) const
{
    if (kind == kKindTileMap)
        return tileMapFolder() + std::to_string(mapId);
    if (kind != kKindSingleImage && kind != kKindPieces)
        return kMapRoot;
    return getMapResPath(mapId, resId, kind) + std::to_string(mapId);
}

std::string CGameMap::getCurMapInfoPath() const
{
    const ResLink link = linkOf(m_curMapId);
    if (link.resId == 0)
        return {};
    return getMapResPath(m_curMapId, link.resId, link.kind == kKindTileMap ? kKindTileMap
                                                 : link.kind == kKindPieces ? kKindPieces
                                                                           : kKindSingleImage);
}

std::string CGameMap::getMapDataPath(int mapId) const
{
    const ResLink link = linkOf(mapId);
    return engine::FileUtils::getInstance().fullPathForFilename(getMapInfoPath(mapId, link.resId, link.kind) +
                                                                "_block.bin");
}

// Counts picture pieces, not walk tiles. If the file or its header cannot be read, cols and rows
// keep the caller's values.
void CGameMap::getMapMaxColAndRow(const std::string& path, int& cols, int& rows) const
{
    CDataReadBuff file;
    int width = 0, height = 0;
    if (!file.Load(path) || !readMapBlockHeader(file.GetData(), file.GetSize(), width, height))
        return;
    cols = width / kPieceSize;
    rows = height / kPieceSize;
}

// Fails only in pack test mode, when the tmx cannot be parsed or a tileset image it names is
// missing; an absent tmx passes.
bool CGameMap::checkTileMapRes(int mapId) const
{
    const std::string tmx = tileMapFile(linkOf(mapId).resId);
    if (!CLoadMgr::getInstance()->IsFileExist(tmx))
        return true;
    auto& files = engine::FileUtils::getInstance();
    if (!files.isPackTestMode())
        return true;
    const std::unique_ptr<engine::TMXMapInfo> info = engine::TMXMapInfo::create(tmx);
    if (!info)
        return false;
    for (const engine::TMXTilesetInfo& tileset : info->getTilesets())
        if (!tileset.imageSource.empty() && !files.isFileExist(tileset.imageSource))
            return false;
    return true;
}

engine::Vec2 CGameMap::getTilePoint(int x, int y) const { return CAstar::getTilePoint(x, y); }

engine::Vec2 CGameMap::getPixelPoint(int col, int row) const { return CAstar::getPixelPoint(col, row); }

void CGameMap::setScale(float scale)
{
    m_fScale = scale;
    if (engine::Node* layer = CLayerManager::instance()->GetLayer(0))
        layer->setScale(scale);
}

void CGameMap::clearAllMapObj() { mapPeers().removeAllUnits(); }

void CGameMap::loadGridData(int mapId)
{
    CDataReadBuff file;
    if (file.Load(getMapDataPath(mapId)))
        readGridData(file.GetData(), file.GetSize());
}

bool CGameMap::readGridData(const void* data, unsigned size)
{
    MapBlockData block;
    // Parsed into a local first, so a rejected file leaves the previous map's data whole. Any
    // other result is applied, even one short of Complete.
    if (readMapBlockFile(data, size, block) == DataFileResult::Rejected)
        return false;
    m_mapWidth = block.width;
    m_mapHeight = block.height;
    m_areas.clear();
    m_roadPoints.clear();
    // storeBlocks only adds or replaces by index, so blocks of the former map have to go before
    // the new ones come in.
    ClearDynamicBlock();
    ClearMaskBlock();
    // The grid is stored row by row: with 40 columns, column 3 of row 2 is value 2 * 40 + 3 = 83.
    initAstarData(block.grid.data(), block.cols, block.rows);
    m_roadPoints.reserve(block.roads.size());
    for (const MapRoadPoint& p : block.roads)
        m_roadPoints.emplace_back(float(p.x), float(p.y));
    storeBlocks(m_dynamicBlocks, block.dynamicBlocks);
    for (const MapAreaRecord& a : block.areas)
        m_areas[a.id] = engine::Rect(float(a.x), float(a.y), float(a.width), float(a.height));
    storeBlocks(m_maskBlocks, block.maskBlocks);
    return true;
}

void CGameMap::storeBlocks(std::map<int32_t, DYBLOCK_STATE_INFO>& into, std::vector<DYBLOCK_STATE_INFO>& blocks)
{
    for (DYBLOCK_STATE_INFO& block : blocks) {
        // Read before the block is moved from. Of two blocks with the same index the later one
        // stays, and the source vector is spent afterwards.
        const int32_t index = block.index;
        into[index] = std::move(block);
    }
}

void CGameMap::initAstarData(int* values, int cols, int rows)
{
    if (m_pAstar)
        m_pAstar->init(values, cols, rows);
}

void CGameMap::unLoadMap()
{
    ClearDynamicBlock();
    ClearMaskBlock();
    m_activeAreas.clear();
    if (m_bTileMap) {
        if (m_pTiledMapNode)
            m_pTiledMapNode->removeAllChildren();
    } else {
        releasePieceTextures();
        // An empty folder means no picture was set. A single image is one file named after its
        // resource, such as OSMap\12\12.jpg, while pieces are removed by their folder, so the
        // folder is cleared only afterwards.
        if (!m_picFolder.empty()) {
            if (m_bSingleImage)
                CLoadMgr::getInstance()->RemoveImageTexture(m_picFolder + std::to_string(m_loadedResId) + ".jpg");
            else
                CLoadMgr::getInstance()->RemoveTexturesByKey(m_picFolder);
        }
        m_picFolder.clear();
        if (!m_bRTReleased)
            clearRenderTarget();
    }
    // Differs from the resource just dropped, so loading that one again counts as a change and
    // rebuilds the picture.
    m_loadedResId = -1;
}

void CGameMap::loadTileMap(int resId)
{
    m_loadedResId = resId;
    // Set before the early returns below, so the next unLoadMap takes the tile branch even if no
    // tiled map was created.
    m_bTileMap = true;
    if (m_pTiledMapNode)
        m_pTiledMapNode->setVisible(true);
    if (m_pMapSprite)
        m_pMapSprite->setVisible(false);
    if (resId == 0)
        return;
    engine::TMXExtraData extra;
    const bool hasExtra = readTileMapExtra(resId, extra);
    engine::TMXTiledMap* tiled = engine::TMXTiledMap::create(tileMapFile(resId), hasExtra ? &extra : nullptr);
    if (!tiled)
        return;
    const engine::Size tiles = tiled->getMapSize();
    const engine::Size tile = tiled->getTileSize();
    // Replaces the size read from the block file, which stays if create fails: 50 tiles of 32
    // pixels give 1600.
    m_mapWidth = int(tiles.width * tile.width);
    m_mapHeight = int(tiles.height * tile.height);
    if (m_pTiledMapNode)
        m_pTiledMapNode->addChild(tiled, 0);
}

void CGameMap::Destory()
{
    // Comes before destroyPictureNodes because it still empties m_pTiledMapNode.
    unLoadMap();
    destroyPictureNodes();
    CLoadMgr::getInstance()->setMapImageQueue(nullptr);
    delete m_pAstar;
    // Null makes a later initAstarData do nothing and a repeated delete harmless.
    m_pAstar = nullptr;
    mapPeers().destroyUnits();
}
