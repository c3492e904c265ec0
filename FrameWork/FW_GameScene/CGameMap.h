#pragma once
// The current map: its identity and folders, its block file (walkability, road points, dynamic
// and mask blocks, areas), its picture streamed in pieces into one render target (or a single
// image, or a tile map), and the questions the scripts and the characters ask about it.

#include "FrameWork/FW_GameScene/MapBlockFile.h"
#include "engine/base/Geometry.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace engine {
class DrawNode;
class Node;
class RenderTexture;
class Sprite;
class Texture2D;
} // namespace engine

class CAstar;
class CMapImageAsynLoader;
namespace se {
class CCBreakSprite;
}

class CGameMap {
public:
    // Map kinds as the resource links name them.
    static constexpr int kKindSingleImage = 0;
    static constexpr int kKindPieces = 1;
    static constexpr int kKindTileMap = 2;

    static constexpr int kTileSize = 32;
    static constexpr int kPieceSize = 256;
    static constexpr int kWindowCols = 5;
    static constexpr int kWindowRows = 4;
    static constexpr int kTargetWidth = kWindowCols * kPieceSize;  // 1280
    static constexpr int kTargetHeight = kWindowRows * kPieceSize; // 1024
    static constexpr int kUnsetWindow = -1000;

    static constexpr const char* kMapRoot = "assets\\map\\";

    static CGameMap* instance();
    static CGameMap* getInstance() { return instance(); }

    CGameMap();
    ~CGameMap();
    CGameMap(const CGameMap&) = delete;
    CGameMap& operator=(const CGameMap&) = delete;

    // --- the map and its files ---
    void init();
    // The bool is accepted and ignored; a non-zero tile places the camera's view there.
    bool loadMap(int mapId, bool unused, int tileCol, int tileRow);
    int getCurrentMapId() const { return m_curMapId; }
    int getMapWidth() const { return m_mapWidth; }
    int getMapHeight() const { return m_mapHeight; }
    engine::Size getMapSize() const { return engine::Size(float(m_mapWidth), float(m_mapHeight)); }
    void setMapWidth(int width) { m_mapWidth = width; }
    void setMapHeight(int height) { m_mapHeight = height; }
    bool isUseTileMap() const { return m_bTileMap; }
    bool isFullMapById(int mapId) const;
    std::string getMapInfoPath(int mapId, int resId, int kind) const;
    std::string getMapResPath(int mapId, int resId, int kind) const;
    std::string getCurMapInfoPath() const;
    std::string getMapDataPath(int mapId) const;
    // Map width and height in pieces from the block file's header; untouched when it is missing.
    void getMapMaxColAndRow(const std::string& path, int& cols, int& rows) const;
    bool checkTileMapRes(int mapId) const;
    engine::Vec2 getTilePoint(int x, int y) const;
    engine::Vec2 getPixelPoint(int col, int row) const;
    void setScale(float scale);
    float getScale() const { return m_fScale; }
    void clearAllMapObj();
    void loadResLinkInfo() {}
    void Destory();

    void loadGridData(int mapId);
    // False (nothing changed) for bytes that hold no block file.
    bool readGridData(const void* data, unsigned size);
    void unLoadMap();
    void loadTileMap(int resId);
    void initAstarData(int* values, int cols, int rows);
    int getLoadedResId() const { return m_loadedResId; }
    bool isSingleImage() const { return m_bSingleImage; }

    // --- the picture ---
    // Per-frame step, from the camera's update.
    void update();
    void loadTile(int col, int row, bool force);
    void loadMapImage(const std::string& path, int mapId, int col, int row);
    void render(engine::Texture2D* texture, int mapId, int col, int row, CMapImageAsynLoader* loader);
    void refreshCurrentMap();
    void onResize();
    void setMapPos(int x, int y);
    void preloadMapByFocus(int x, int y);
    void initPreloadFocus();
    void initPreData();
    void getImgBorder(const engine::Vec2& piece, engine::Vec2* leftTop, engine::Vec2* rightBottom) const;
    // The scripts' form: the corners come back as results.
    void getImgBorder(const engine::Vec2& piece, engine::Vec2& leftTop, engine::Vec2& rightBottom) const;
    void addMapToAsyn(int mapId, int tileCol, int tileRow, bool start);
    void unloadRenderTexture();
    void reloadRenderTexture();
    bool isRenderTextureReleased() const { return m_bRTReleased; }
    engine::Texture2D* getCurMapTexture() const;
    engine::RenderTexture* getRenderTexture() const { return m_pRenderTexture; }
    engine::Sprite* getMapSprite() const { return m_pMapSprite; }
    engine::Node* getTiledMapNode() const { return m_pTiledMapNode; }
    void visitTiledMap();
    void MapBreak(const engine::Vec2& pos);
    void updateBreak();
    bool isBreaking() const { return m_bBreaking; }
    // The shattering picture while a break runs, else null.
    se::CCBreakSprite* getBreakSprite() const { return m_pBreakSprite; }
    int getCurWindowCol() const { return m_curWindowCol; }
    int getCurWindowRow() const { return m_curWindowRow; }
    int getPieceCols() const { return m_pieceCols; }
    int getPieceRows() const { return m_pieceRows; }
    const std::string& getPictureFolder() const { return m_picFolder; }
    // The piece texture held for (col, row), or null.
    engine::Texture2D* getPieceTexture(int col, int row) const;
    bool isDirty() const { return m_bDirty; }
    // Piece requests still on their way.
    size_t pendingPieceCount() const { return m_pendingLoaders.size(); }

    // Editor overlay: the walkability grid drawn over the map.
    void activeToolUse();
    void releaseToolUse();
    void setShowGrid(bool show);
    void setShowBlock(bool show);
    void setBlockDirty() { m_bToolDirty = true; }
    void updateToolUse(bool force);
    engine::DrawNode* getToolDrawNode() const { return m_pToolDrawNode; }

    // --- walkability ---
    CAstar* getAstar() const { return m_pAstar; }
    bool isBlockByPos(int x, int y, bool withOccupancy) const;
    bool isWalkByPos(int x, int y) const;
    bool isBlockByColAndRow(int col, int row, bool withOccupancy) const;
    bool isWalkByColAndRow(int col, int row) const;
    bool isPureWalkByColAndRow(int col, int row) const;
    bool isAlphaByPos(int x, int y) const;
    bool isAlphaByColAndRow(int col, int row) const;
    bool isMaskByPos(int x, int y) const;
    int getGridValueByPos(int x, int y) const;
    int getRoadDataSize() const { return int(m_roadPoints.size()); }
    engine::Vec2 getRoadDataByIndex(int index) const;
    // Character occupancy marks.
    void blockDynamicGridByColAndRow(int col, int row, int value);
    void openDynamicGridByColAndRow(int col, int row);

    // Dynamic blocks; effect values in file order (effect id, x, y, play mode, scale x, scale y,
    // rotation, frame rate).
    void SetDynamicBlockState(int index, bool on);
    bool GetDynamicBlockState(int index) const;
    void OpenAllDynamicBlock();
    void CloseAllDynamicBlock();
    int GetDynamicBlockCount() const { return int(m_dynamicBlocks.size()); }
    int GetDBIndexByOrder(int order) const;
    void PlayDBEffect(int index);
    void ClearDBEffect(int index);
    void AddDBEffectInfo(int index, int effId, int x, int y, int playMode, int scaleX, int scaleY, int rotation,
                         int frameRate);
    void ChangeDBEffectInfo(int index, int pos, int effId, int x, int y, int playMode, int scaleX, int scaleY,
                            int rotation, int frameRate);
    void RemoveDBEffectInfo(int index, int pos);
    void SetDBEffectAlphaState(int index, int pos, bool translucent);
    bool GetDBEffectAlphaState(int index, int pos) const;
    int GetDBEffectNum(int index) const;
    void GetDBEffectInfoByOrder(int index, int pos, int& effId, int& x, int& y, int& playMode, int& scaleX,
                                int& scaleY, int& rotation, int& frameRate) const;
    void ClearDynamicBlock();
    void SetDynamicBlockStateByInfo(DYBLOCK_STATE_INFO& info, bool on);
    void PlayDBEffect(DYBLOCK_STATE_INFO& info);
    void ClearDBEffect(DYBLOCK_STATE_INFO& info);

    // Mask blocks: effects only, never blocking.
    void SetMaskBlockState(int index, bool on);
    void OpenAllMaskBlock();
    void CloseAllMaskBlock();
    int GetMaskBlockCount() const { return int(m_maskBlocks.size()); }
    int GetMaskIndexByOrder(int order) const;
    void AddMaskEffectInfo(int index, int effId, int x, int y, int playMode, int scaleX, int scaleY, int rotation,
                           int frameRate);
    void RemoveMaskEffectInfo(int index, int pos);
    int GetMaskEffectNum(int index) const;
    void GetMaskEffectInfoByOrder(int index, int pos, int& effId, int& x, int& y, int& playMode, int& scaleX,
                                  int& scaleY, int& rotation, int& frameRate) const;
    void ClearMaskBlock();
    const std::map<int32_t, DYBLOCK_STATE_INFO>& getDynamicBlocks() const { return m_dynamicBlocks; }
    const std::map<int32_t, DYBLOCK_STATE_INFO>& getMaskBlocks() const { return m_maskBlocks; }

    // Areas.
    bool AddArea(int id, const engine::Rect& rect);
    bool ChangeAreaRect(int id, const engine::Rect& rect);
    bool DelArea(int id);
    bool IsAreaExsit(int id) const { return m_areas.count(id) != 0; }
    int getAreaNum() const { return int(m_areas.size()); }
    void getAreaInfoByOrder(int order, int& id, engine::Rect& rect) const;
    engine::Vec2 GetAreaCenterByIndex(int id) const;
    void ActiveOneArea(int id) { m_activeAreas.insert(id); }
    void UnactiveOneArea(int id) { m_activeAreas.erase(id); }
    void UnactiveAllArea() { m_activeAreas.clear(); }
    bool IsInActiveArea(int id, int x, int y) const;
    engine::Vec2 GetActiveAreaCenter() const;

    // --- paths (the path finder does the work) ---
    std::vector<engine::Vec2> findPath(int x0, int y0, int x1, int y1, bool withOccupancy);
    std::vector<engine::Vec2> findStraightPath(int x0, int y0, int x1, int y1, bool& blocked);
    engine::Vec2 getStraightPoint(int x0, int y0, int x1, int y1, int fromEnd, int dist, bool withOccupancy,
                                  bool shorten);
    // Calls the script handler once per waypoint (x, y) and once more with 0.
    void findAstarPathByLua(int handler, int x0, int y0, int x1, int y1, bool withOccupancy);

private:
    void createPictureNodes();
    void destroyPictureNodes();
    // Takes the map sprite, the tile-map container and the render target off the scene.
    void dropRenderTarget();
    void createRenderTarget();
    void createTiledMapNode();
    void computeNormalScale();
    void resizePieceTextures();
    void releasePieceTextures();
    void clearRenderTarget();
    void drawWindow();
    void drawPiece(engine::Texture2D* texture, int left, int top);
    int pieceSlot(int col, int row) const;
    void requestPieceImages(int col, int row);
    bool preloadLine(const engine::Vec2& leftTop, const engine::Vec2& rightBottom, const engine::Vec2& q,
                     const engine::Vec2& d);
    void drawToolBlocks();
    void drawToolGrid();
    void storeBlocks(std::map<int32_t, DYBLOCK_STATE_INFO>& into, std::vector<DYBLOCK_STATE_INFO>& blocks);
    DYBLOCK_STATE_INFO* findBlock(std::map<int32_t, DYBLOCK_STATE_INFO>& blocks, int index);
    // Ends the block's effects, then erases effect pos (when there is one) and starts the rest.
    void removeBlockEffect(std::map<int32_t, DYBLOCK_STATE_INFO>& blocks, int index, int pos);
    static const DYBLOCK_EFF_INFO* findEffect(const std::map<int32_t, DYBLOCK_STATE_INFO>& blocks, int index,
                                              int pos);
    static DYBLOCK_EFF_INFO makeEffect(int effId, int x, int y, int playMode, int scaleX, int scaleY, int rotation,
                                       int frameRate);
    static void getEffectInfo(const DYBLOCK_EFF_INFO* effect, int& effId, int& x, int& y, int& playMode,
                              int& scaleX, int& scaleY, int& rotation, int& frameRate);
    void switchMaskBlock(DYBLOCK_STATE_INFO& info, bool on);
    static int orderedIndex(const std::map<int32_t, DYBLOCK_STATE_INFO>& blocks, int order);

    int m_curMapId = 0;
    int m_loadedResId = -1;
    int m_windowRows = kWindowRows;
    int m_windowCols = kWindowCols;
    int m_curWindowCol = kUnsetWindow;
    int m_curWindowRow = kUnsetWindow;
    int m_pieceRows = 0;
    int m_pieceCols = 0;
    int m_mapWidth = 0;
    int m_mapHeight = 0;
    std::string m_picFolder;
    CAstar* m_pAstar = nullptr;
    engine::Sprite* m_pMapSprite = nullptr;
    engine::Node* m_pTiledMapNode = nullptr;
    bool m_bTileMap = false;
    engine::RenderTexture* m_pRenderTexture = nullptr;
    bool m_bSingleImage = false;
    float m_fNormalScale = 1.0f;
    std::vector<engine::Texture2D*> m_pieceTextures;
    bool m_bDirty = false;
    bool m_bRTReleased = false;
    engine::Vec2 m_lastFocusTile{-1, -1};
    engine::Vec2 m_lastDirection{-1, -1};
    engine::Vec2 m_lastPredictPiece{-1, -1};
    // Reused to draw the window's pieces into the render target.
    std::vector<engine::Sprite*> m_pieceSprites;
    // Piece requests not yet delivered (owned).
    std::set<CMapImageAsynLoader*> m_pendingLoaders;
    engine::Sprite* m_pToolSprite = nullptr;
    engine::DrawNode* m_pToolDrawNode = nullptr;
    bool m_bShowGrid = false;
    bool m_bShowBlock = false;
    bool m_bToolDirty = false;
    float m_fScale = 1.0f;
    std::vector<engine::Vec2> m_roadPoints;
    std::map<int32_t, DYBLOCK_STATE_INFO> m_dynamicBlocks;
    std::map<int32_t, DYBLOCK_STATE_INFO> m_maskBlocks;
    std::map<int32_t, engine::Rect> m_areas;
    std::set<int32_t> m_activeAreas;
    se::CCBreakSprite* m_pBreakSprite = nullptr;
    int64_t m_breakStartMs = 0;
    engine::Vec2 m_breakPos;
    bool m_bBreaking = false;
};
