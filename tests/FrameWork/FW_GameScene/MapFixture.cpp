/*
 * Gives map tests a real CGameMap whose calls to its peers end up as strings in peerCalls and
 * whose files the test writes itself. A test first links a map id to a resource, since the block
 * file's path is built from that link, then writes blocks and pieces, and packs them last, because
 * the pack takes only what is on disk at that moment. Piece requests are read back from the
 * captured log, and finished loads arrive only when the main-thread queue is drained. TearDown
 * undoes the links, peers and singletons that SetUp and the test left behind.
 */
#include "MapFixture.h"

#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/FW_GameScene/CMapResLinkMgr.h"
#include "FrameWork/FW_Loader/CAsynMgr.h"
#include "FrameWork/FW_Loader/CLoadMgr.h"
#include "GameRes/AssetsUtils.h"
#include "GameRes/PackFixture.h"
#include "platform/android/MyUtils.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/renderer/FrameCapture.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/TextureCache.h"
#include "support/MainThreadWait.h"

#include <cstdio>
#include <filesystem>

void MapFixture::SetUp()
{
    useView(320, 200, 320, 200);
    engine::FileUtils::getInstance().setSearchPaths({assets.str()});
    CLayerManager::instance()->Init(scene());
    MapPeers& peers = mapPeers();
    peers = MapPeers::defaults();
    peers.placeView = [this](int x, int y) { peerCalls.push_back("view " + std::to_string(x) + "," + std::to_string(y)); };
    // The scale is recorded in whole percent, cut rather than rounded, so 1.5 reads "scale 150".
    peers.scaleMap = [this](float s) { peerCalls.push_back("scale " + std::to_string(int(s * 100))); };
    // Effect ids count up from 100 in the lambda's own copy, so the first effect started is ended
    // as "end 100" and the second as "end 101".
    int64_t next = 100;
    peers.startEffect = [this, next](const MapEffectStart& e) mutable -> int64_t {
        peerCalls.push_back("start " + std::to_string(e.resId) + " @ " + std::to_string(e.x) + "," +
                            std::to_string(e.y) + (e.loop ? " loop" : "") + (e.endOnFinish ? " end" : ""));
        return next++;
    };
    peers.endEffect = [this](int64_t id) { peerCalls.push_back("end " + std::to_string(id)); };
    peers.setEffectAlpha = [this](int64_t id, int a) {
        peerCalls.push_back("alpha " + std::to_string(id) + "=" + std::to_string(a));
    };
    peers.resumeAllCharaMove = [this] { peerCalls.push_back("resume"); };
    peers.updateUnits = [this] { peerCalls.push_back("units"); };
    // The capture starts before the map is built, so the constructor's log lines are in it too.
    _log = std::make_unique<engine::LogCapture>();
    _map = std::make_unique<CGameMap>();
}

void MapFixture::TearDown()
{
    // The map goes first, while its peers, the log capture and the layer manager are still there
    // for its destructor.
    _map.reset();
    _log.reset();
    // The recording peers hold this fixture's pointer and must not outlive it.
    mapPeers() = MapPeers::defaults();
    for (int mapId : _linked)
        CMapResLinkMgr::instance()->RemoveResLink(mapId, 0);
    CLayerManager::instance()->Destroy();
    CLoadMgr::destroyInstance();
    CAsynMgr::destroyInstance();
    // Work still queued for the main thread runs here, before the texture cache and file utilities
    // go, and so cannot spill into the next test.
    engine::drainMainThreadQueue();
    engine::TextureCache::destroyInstance();
    CAssetsUtils::destroyInstance();
    engine::FileUtils::destroyInstance();
    GLTest::TearDown();
}

void MapFixture::link(int mapId, int resId, int kind)
{
    // AddResLink refuses a map id that already has a link, so the old one is removed first;
    // resource 0 matches whichever resource it had.
    CMapResLinkMgr::instance()->RemoveResLink(mapId, 0);
    CMapResLinkMgr::instance()->AddResLink(mapId, resId, kind);
    _linked.push_back(mapId);
}

void MapFixture::writeBlockFile(int mapId, const MapBlockData& data)
{
    int resId = 0, kind = 0;
    CMapResLinkMgr::instance()->getResLink(mapId, resId, kind);
    std::string path = map().getMapInfoPath(mapId, resId, kind) + "_block.bin";
    // The path may hold backslashes, which would be part of the file name on a POSIX host.
    for (char& c : path)
        if (c == '\\')
            c = '/';
    const CDataWriteBuff bytes = writeMapBlockFile(data);
    assets.write(path, std::string(reinterpret_cast<const char*>(bytes.GetData()), size_t(bytes.GetLength())));
    // Drops what FileUtils remembers from before the write, so the next lookup sees the new file.
    engine::FileUtils::getInstance().purgeCachedEntries();
}

void MapFixture::writePiece(int resId, int col, int row, engine::Color4B colour, int size)
{
    char name[96];
    std::snprintf(name, sizeof name, "assets/map/CUTMap/%d/pic%d_%d.jpg", resId, col, row);
    // Four bytes per pixel in RGBA order; alpha is written as 255 whatever the given colour holds.
    std::vector<uint8_t> pixels(size_t(size) * size_t(size) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = colour.r;
        pixels[i + 1] = colour.g;
        pixels[i + 2] = colour.b;
        pixels[i + 3] = 255;
    }
    std::filesystem::create_directories(assets.file(name).parent_path());
    // A failed ASSERT leaves only this helper, so the test is marked failed but goes on running.
    ASSERT_TRUE(engine::FrameCapture::writePNG(assets.file(name).string(), pixels, size, size));
    engine::FileUtils::getInstance().purgeCachedEntries();
}

void MapFixture::packEverything()
{
    std::vector<packfixture::StoredFile> files;
    // The iterator throws if this folder does not exist, so at least one file must be written
    // before packing.
    const std::filesystem::path root = assets.file("assets");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.push_back({"#" + std::filesystem::relative(entry.path(), root).generic_string(),
                             testsupport::readWholeFile(entry.path())});
    packfixture::writePackSet(storage.str() + "assets/", files);
    MyUtils_setSDCardPath(storage.str(), true);
    ASSERT_TRUE(CAssetsUtils::installFileHooks());
    engine::FileUtils::getInstance().purgeCachedEntries();
}

MapBlockData MapFixture::openField(int cols, int rows)
{
    MapBlockData data;
    data.hasTag = true;
    data.version = MapBlockData::kNewestVersion;
    data.cols = cols;
    data.rows = rows;
    data.width = cols * CGameMap::kTileSize;
    data.height = rows * CGameMap::kTileSize;
    data.grid.assign(size_t(cols) * size_t(rows), 0);
    return data;
}

std::vector<std::string> MapFixture::takeRequests()
{
    std::vector<std::string> requests;
    const std::vector<std::string>& lines = _log->lines();
    // _logRead keeps its place between calls, so each request is reported once.
    for (; _logRead < lines.size(); ++_logRead) {
        const std::string& line = lines[_logRead];
        if (line.find("Load Image without preload") == std::string::npos)
            continue;
        int col = 0, row = 0;
        // Searching from the end finds the file name even if a folder contains "pic"; a line
        // ending in pic3_1.jpg gives "3,1".
        const size_t at = line.rfind("pic");
        if (at != std::string::npos && std::sscanf(line.c_str() + at, "pic%d_%d", &col, &row) == 2)
            requests.push_back(std::to_string(col) + "," + std::to_string(row));
    }
    return requests;
}

void MapFixture::drainLoads()
{
    ASSERT_TRUE(testsupport::drainUntil([this] { return map().pendingPieceCount() == 0; }));
}

// Gives neighbouring pieces different colours: column 2, row 1 is (100, 90, 130). The channels are
// narrowed to 8 bits, so red wraps from column 6 (260 becomes 4) and green from row 4 (270 becomes
// 14).
engine::Color4B pieceColour(int col, int row)
{
    return engine::Color4B{uint8_t(40 * col + 20), uint8_t(60 * row + 30), uint8_t(100 + 10 * (col + row)), 255};
}
