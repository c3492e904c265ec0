#pragma once
// A game map on a headless view with its files in a fresh asset folder: block files, picture
// pieces and links written by the test, the map's calls into its peers recorded.

#include "FrameWork/FW_GameScene/CGameMap.h"
#include "FrameWork/FW_GameScene/MapBlockFile.h"
#include "FrameWork/FW_GameScene/MapPeers.h"
#include "engine/base/Log.h"
#include "support/GLTest.h"
#include "support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

class MapFixture : public testsupport::GLTest {
public:
    // A block file of cols x rows tiles of value 0, map size from the grid.
    static MapBlockData openField(int cols, int rows);

protected:
    void SetUp() override;
    void TearDown() override;

    // Links the map to a resource of a kind (removed again when the test ends).
    void link(int mapId, int resId, int kind);
    // Writes the block file of a linked map.
    void writeBlockFile(int mapId, const MapBlockData& data);
    // Writes piece (col, row) of a piece resource as a one-colour PNG under its ".jpg" name.
    void writePiece(int resId, int col, int row, engine::Color4B colour, int size = CGameMap::kPieceSize);
    // Packs every file written so far into the storage's asset packs and reads through them, as
    // the game does (the load queue takes only packed files).
    void packEverything();
    // The pieces requested since the last call, as "col,row", in request order.
    std::vector<std::string> takeRequests();
    // Delivers the pieces loading in the background.
    void drainLoads();

    CGameMap& map() { return *_map; }

    testsupport::TempDir assets;
    testsupport::TempDir storage;
    // What the map asked of its peers, in order ("start 7 @ 10,20", "end 3", "resume", ...).
    std::vector<std::string> peerCalls;
    std::unique_ptr<CGameMap> _map;

private:
    std::vector<int> _linked;
    std::unique_ptr<engine::LogCapture> _log;
    size_t _logRead = 0;
};

// A colour with 0 to 255 channels as the texture stores it.
engine::Color4B pieceColour(int col, int row);
