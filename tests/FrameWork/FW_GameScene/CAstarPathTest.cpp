/*
 * Runs the path finder over small text grids and compares waypoints, blocked lines and straight
 * walks with results worked out by hand. Pixels go in and tiles are 32 pixels wide, so most inputs
 * are tile centres: centre(1) is 48. findPath searches tile by tile and straightens the result
 * into few waypoints, hasBlockInLine tests the tiles under one line, and getStraightPoint and
 * findStraightPath walk along a line until something stops them. Loading a grid clears occupancy
 * and open blocks, so the tests set those afterwards.
 */
#include "FrameWork/FW_GameScene/CAstar.h"

#include "AstarGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using testgrid::centre;
using Path = CAstar::Path;

engine::Vec2 tileCentre(int col, int row) { return {float(centre(col)), float(centre(row))}; }

std::vector<std::string> openField(int cols, int rows) { return std::vector<std::string>(size_t(rows), std::string(size_t(cols), '.')); }

// Every pixel along each leg, from the start on, lies on a walkable tile of the text grid.
void expectWalkable(const std::vector<std::string>& rows, engine::Vec2 start, const Path& path)
{
    // A path does not contain its own start, so the first leg has to be given its beginning by the
    // caller.
    engine::Vec2 from = start;
    for (const engine::Vec2& to : path) {
        const float length = from.distance(to);
        for (float t = 0; t <= length; t += 1) {
            // Samples lie one pixel apart. The length test avoids dividing by zero when two points
            // coincide.
            const engine::Vec2 p = from + (to - from) * (length > 0 ? t / length : 0);
            const int col = int(p.x) / CAstar::kTileSize, row = int(p.y) / CAstar::kTileSize;
            ASSERT_NE(rows[size_t(row)][size_t(col)], '#') << "leg to " << to.x << "," << to.y << " crosses " << col << "," << row;
        }
        from = to;
    }
}

TEST(CAstarPath, EmptyPaths)
{
    CAstar astar;
    // The walls at (1, 0) and (0, 1) leave tile (0, 0) with nothing but the diagonal to (1, 1),
    // which would cut both corners.
    const std::vector<std::string> rows = {
        ".#........",
        "#.........",
        "..........",
        "..........",
    };
    testgrid::load(astar, rows);
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
    };
    // The grid is 10 x 4, so pixel 320 is the first column outside and pixel 128 the first row. An
    // empty path also means that start and end share a tile, so it does not by itself say that the
    // target is out of reach.
    for (const Case& c : {
             Case{"start and end in one tile", 10, 10, 20, 20},
             Case{"end beyond the last column", centre(5), centre(2), 11 * 32 + 5, centre(2)},
             Case{"end in the column just past the grid", centre(5), centre(2), 10 * 32, centre(2)},
             Case{"end beyond the last row", centre(5), centre(2), centre(5), 4 * 32 + 1},
             Case{"end left of the grid", centre(5), centre(2), -40, centre(2)},
             Case{"start outside the grid", 20 * 32, centre(2), centre(5), centre(2)},
             Case{"only a cut corner leads out", centre(0), centre(0), centre(5), centre(3)},
         })
        EXPECT_TRUE(astar.findPath(c.x0, c.y0, c.x1, c.y1, false).empty()) << c.name;

    // Never initialised, so there is no grid to search and the path is empty.
    CAstar none;
    EXPECT_TRUE(none.findPath(0, 0, 100, 100, false).empty());
}

TEST(CAstarPath, OpenFieldDiagonalIsOneWaypoint)
{
    CAstar astar;
    testgrid::load(astar, openField(10, 10));
    // The target is pixel (151, 135), off centre in tile (4, 4); the waypoint is still the tile's
    // centre (144, 144).
    EXPECT_EQ(astar.findPath(centre(1), centre(1), centre(4) + 7, centre(4) - 9, false), Path{tileCentre(4, 4)});
    EXPECT_EQ(astar.findPath(centre(1), centre(1), centre(2), centre(1), false), Path{tileCentre(2, 1)});
    // Eight columns by seven rows is no pure diagonal, so the tile steps change direction;
    // straightening still leaves one waypoint because the line between the ends is free.
    EXPECT_EQ(astar.findPath(centre(8), centre(2), centre(0), centre(9), false), Path{tileCentre(0, 9)});
}

TEST(CAstarPath, TargetInsideAWallMovesToTheFirstFreeTileOfTheRings)
{
    CAstar astar;
    const std::vector<std::string> rows = {
        "..........",
        "..........",
        "....###...",
        "....###...",
        "....###...",
        "..........",
    };
    testgrid::load(astar, rows);
    // Ring 1 around (5, 3) is all wall; ring 2 starts at its top-left corner (3, 1).
    const Path path = astar.findPath(centre(0), centre(5), centre(5), centre(3), false);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), tileCentre(3, 1));
    // The finder reports the moved target, here pixel (112, 48), and not the one it was given.
    EXPECT_EQ(astar.endPixelX(), centre(3));
    EXPECT_EQ(astar.endPixelY(), centre(1));
    expectWalkable(rows, tileCentre(0, 5), path);
}

TEST(CAstarPath, GoesAroundWallsWithoutCrossingThem)
{
    // The target lies in a cup that opens only at the top, and the wall in column 4 blocks the
    // direct line. The path has to enter from above.
    const std::vector<std::string> rows = {
        "............",
        "....#.......",
        "....#...#...",
        "....#...#...",
        "....#...#...",
        "....#####...",
        "............",
    };
    CAstar astar;
    testgrid::load(astar, rows);
    const Path path = astar.findPath(centre(1), centre(3), centre(6), centre(3), false);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), tileCentre(6, 3));
    // Only the end and the tiles crossed are checked, so another route of the same quality would
    // pass as well.
    expectWalkable(rows, tileCentre(1, 3), path);
}

TEST(CAstarPath, DiagonalStepsNeverCutACorner)
{
    // The only ways from (0, 2) to (2, 0) run between the two walls' corners or around them.
    const std::vector<std::string> rows = {
        "..#..",
        ".#...",
        ".....",
    };
    CAstar astar;
    testgrid::load(astar, rows);
    // The short way would step from (1, 0) to (2, 1), between the walls (2, 0) and (1, 1). Without
    // it the path has to leave through column 0.
    const Path path = astar.findPath(centre(0), centre(0), centre(3), centre(0), false);
    ASSERT_FALSE(path.empty());
    // Around the walls: down the left, along the bottom row and up the right of (1, 1).
    expectWalkable(rows, tileCentre(0, 0), path);
    // A single waypoint would mean the straight line along row 0, which runs through the wall at
    // (2, 0).
    EXPECT_GE(path.size(), 2u);
}

TEST(CAstarPath, DynamicBlocksAndOccupancyCloseAGap)
{
    // Column 2 has one opening, (2, 1), so whether a path exists depends on that tile alone.
    const std::vector<std::string> rows = {
        "..#..",
        ".....",
        "..#..",
    };
    struct Case {
        const char* name;
        int gapValue;
        int occupancy;
        bool blockFiveOn;
        bool withOccupancy;
        bool found;
    };
    for (const Case& c : {
             Case{"open gap", 0, 0, false, false, true},
             Case{"dynamic block off", 105, 0, false, false, true},
             Case{"dynamic block on", 105, 0, true, false, false},
             Case{"another block on", 106, 0, true, false, true},
             Case{"occupied, ignored", 0, 1, false, false, true},
             Case{"occupied, honoured", 0, 1, false, true, false},
             Case{"two marks are no character", 0, 3, false, true, true},
         }) {
        CAstar astar;
        testgrid::load(astar, rows);
        // The tile's value, its mark and the block state come after load, which resets all three.
        astar.setGridByColAndRow(2, 1, c.gapValue);
        astar.setDynamicGridByColAndRow(2, 1, c.occupancy);
        astar.SetDynamicBlockState(5, c.blockFiveOn);
        const Path path = astar.findPath(centre(0), centre(1), centre(4), centre(1), c.withOccupancy);
        EXPECT_EQ(!path.empty(), c.found) << c.name;
    }
}

TEST(CAstarPath, ABlockedStartStillLeavesAndTheWaypointsIgnoreOccupancy)
{
    CAstar astar;
    testgrid::load(astar, {"....#", "....."});
    // The start (4, 0) is itself a wall, yet one straight waypoint leads out of it, so neither the
    // search nor the straightening may count the start's tile.
    EXPECT_EQ(astar.findPath(centre(4), centre(0), centre(0), centre(0), false), Path{tileCentre(0, 0)});
    // The search avoids the occupied tile; the straightened line through it is still taken.
    testgrid::load(astar, {".....", "....."});
    // The second row gives the search a way around (2, 0); with a single row there would be none.
    astar.setDynamicGridByColAndRow(2, 0, 1);
    EXPECT_EQ(astar.findPath(centre(1), centre(0), centre(4), centre(0), true), Path{tileCentre(4, 0)});
}

TEST(CAstarPath, SearchesReuseTheirStateWithoutLeftovers)
{
    const std::vector<std::string> rows = {
        "..........",
        ".########.",
        ".#......#.",
        ".#.####.#.",
        "...#....#.",
        "####.####.",
        "..........",
    };
    CAstar astar;
    testgrid::load(astar, rows);
    const Path first = astar.findPath(centre(0), centre(0), centre(5), centre(4), false);
    ASSERT_FALSE(first.empty());
    const Path other = astar.findPath(centre(9), centre(6), centre(0), centre(6), false);
    EXPECT_FALSE(other.empty());
    // Row 10 is outside the seven rows, so a failed search also comes between the two equal ones.
    // Costs or parent links left over from either search could change the repeated path.
    EXPECT_TRUE(astar.findPath(centre(0), centre(0), centre(9), centre(10), false).empty());
    EXPECT_EQ(astar.findPath(centre(0), centre(0), centre(5), centre(4), false), first);
    // The overload that fills a given path must replace the two old points and not append to them.
    Path reused{{1, 1}, {2, 2}};
    astar.findPath(centre(0), centre(0), centre(5), centre(4), false, reused);
    EXPECT_EQ(reused, first);
    expectWalkable(rows, tileCentre(0, 0), first);
}

TEST(CAstarLine, TilesAlongTheLine)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int x0, y0, x1, y1;
        bool blocked;
    };
    // The wall covers pixels 128 to 159 in each row.
    const std::vector<std::string> wall = {"....#...", "....#...", "....#..."};
    // The tiles of the two ends do not count, which is why a line may end or begin at 150. The
    // vertical line at 140 is blocked by the middle tile (4, 1). From (16, 16) to (80, 48) the
    // line passes (1, 0) and, from x = 48 on, (1, 1), but never (0, 1). Off the grid, the missing
    // tiles between the ends block.
    for (const Case& c : {
             Case{"across a wall", wall, 16, 16, 250, 16, true},
             Case{"the same, backwards", wall, 250, 16, 16, 16, true},
             Case{"ending inside the wall: its tile is not tested", wall, 16, 16, 150, 16, false},
             Case{"from inside the wall, backwards", wall, 150, 16, 16, 16, false},
             Case{"vertical beside the wall", wall, 112, 5, 112, 90, false},
             Case{"vertical in the wall", wall, 140, 5, 140, 90, true},
             Case{"one point", wall, 140, 40, 140, 40, false},
             Case{"diagonal through the tile it enters", {".#..", "....", "...."}, 16, 16, 80, 48, true},
             Case{"diagonal through the tile it leaves into", {"....", ".#..", "...."}, 16, 16, 80, 48, true},
             Case{"diagonal past a tile it does not touch", {"....", "#...", "...."}, 16, 16, 80, 48, false},
             Case{"off the grid", {"....", "....", "...."}, 16, 16, 200, 16, true},
         }) {
        CAstar astar;
        testgrid::load(astar, c.rows);
        EXPECT_EQ(astar.hasBlockInLine(c.x0, c.y0, c.x1, c.y1, false), c.blocked) << c.name;
    }
}

TEST(CAstarLine, OccupancyCountsOnlyWhenAsked)
{
    CAstar astar;
    testgrid::load(astar, {"......"});
    // The mark covers pixels 64 to 95, between the two ends, so its tile is among those tested.
    astar.setDynamicGridByColAndRow(2, 0, 1);
    EXPECT_FALSE(astar.hasBlockInLine(16, 16, 180, 16, false));
    EXPECT_TRUE(astar.hasBlockInLine(16, 16, 180, 16, true));
}

TEST(CAstarStraight, WalkTowardsAPoint)
{
    // Columns 8 to 12 are wall; the open field around is 20 x 6.
    const std::vector<std::string> rows(6, "........#####.......");
    struct Case {
        const char* name;
        // With fromEnd 1 the free point nearest the target is wanted. A dist of 0 means the whole
        // way to the target; another value replaces that length or, with shorten, is taken off it,
        // unless the way is shorter than dist.
        int x0, y0, x1, y1, fromEnd, dist;
        bool shorten;
        engine::Vec2 expected;
    };
    // Points are tried every 32 pixels and the last free one is returned. From 16 towards 216 the
    // length is 200, so six steps fit and end at 16 + 192 = 208.
    for (const Case& c : {
             // The samples run 48, 80 and so on to 240; the next, 272, is in column 8, which is
             // wall.
             Case{"stops in the last free tile before the wall", 16, 16, 400, 16, 0, 0, false, {240, 16}},
             Case{"from the end: the free point nearest the target", 16, 16, 400, 16, 1, 0, false, {240, 16}},
             Case{"from the end: a free target itself", 16, 16, 200, 40, 1, 0, false, {200, 40}},
             Case{"samples every 32 pixels", 16, 16, 216, 16, 0, 0, false, {208, 16}},
             Case{"shortened by 50 of 200", 16, 16, 216, 16, 0, 50, true, {144, 16}},
             Case{"shortened by 50 of 40: all 40, sampled at 32", 16, 16, 56, 16, 0, 50, true, {48, 16}},
             Case{"shortened by 50 of 20: exactly there", 16, 16, 36, 16, 0, 50, true, {36, 16}},
             Case{"a given distance, not shortened", 16, 16, 216, 16, 0, 100, false, {112, 16}},
             Case{"a given distance past the target", 16, 16, 40, 16, 0, 64, false, {80, 16}},
             Case{"a negative distance walks away", 160, 16, 216, 16, 0, -64, false, {96, 16}},
             Case{"diagonal, whole pixels", 16, 16, 116, 116, 0, 0, false, {106, 106}},
             Case{"no distance", 50, 50, 50, 50, 0, 0, false, {50, 50}},
             Case{"blocked at once", 240, 16, 300, 16, 0, 0, false, {240, 16}},
             Case{"leaving the grid", 600, 16, 700, 16, 0, 0, false, {632, 16}},
         }) {
        // Shortening 200 by 50 leaves 150, four steps, so 16 + 128 = 144. A length of 20 is less
        // than one step and is walked exactly, to 36.
        CAstar astar;
        testgrid::load(astar, rows);
        // The diagonal is 141.4 long, four steps or 128 pixels, which is 90.5 on each axis: 106.5
        // is cut to 106. At the right edge 632 is the last sample before the grid ends at 640.
        EXPECT_EQ(astar.getStraightPoint(c.x0, c.y0, c.x1, c.y1, c.fromEnd, c.dist, false, c.shorten), c.expected) << c.name;
    }
}

TEST(CAstarStraight, AStartBuriedInAWall)
{
    CAstar astar;
    testgrid::load(astar, {"####.", "####.", "####.", "....."});
    // (1, 1) has only walls around it: the target is returned when it lies on the grid.
    EXPECT_EQ(astar.getStraightPoint(centre(1), centre(1), centre(4), centre(3), 0, 0, false, false), tileCentre(4, 3));
    // Pixel 500 is in tile 15, outside the 5 x 4 grid, so the start itself comes back.
    EXPECT_EQ(astar.getStraightPoint(centre(1), centre(1), 500, 500, 0, 0, false, false), tileCentre(1, 1));
    // (2, 2) touches free tiles: the walk starts as usual and stops at once in the wall.
    EXPECT_EQ(astar.getStraightPoint(centre(2), centre(2), centre(2) - 100, centre(2), 0, 0, false, false), tileCentre(2, 2));
    // One step of 32 pixels lands in the free bottom row; the wall under the start does not hold
    // the walk back.
    EXPECT_EQ(astar.getStraightPoint(centre(2), centre(2), centre(2), centre(2) + 32, 0, 0, false, false), tileCentre(2, 3));
}

TEST(CAstarStraight, OccupancyStopsTheWalkOnlyWhenAsked)
{
    CAstar astar;
    testgrid::load(astar, {"........"});
    astar.setDynamicGridByColAndRow(4, 0, 1);
    // The samples are 48, 80, 112 and 144, and 144 lies in the occupied column 4, so the walk
    // stops at 112. Without occupancy seven steps reach 240 exactly.
    EXPECT_EQ(astar.getStraightPoint(16, 16, 240, 16, 0, 0, true, false), engine::Vec2(112, 16));
    EXPECT_EQ(astar.getStraightPoint(16, 16, 240, 16, 0, 0, false, false), engine::Vec2(240, 16));
}

TEST(CAstarStraight, StraightPathFallsBackToTheAxesAndReportsABlockedStart)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        Path expected;
    };
    // The three grids close one direction after another. In the open one the walk covers 128 of
    // 135.8 pixels, so it ends at 48 + 90.5, cut to 138, short of the target's 144. The fallbacks
    // move along one axis only, to the target's row or column.
    for (const Case& c : {
             Case{"straight at the target, sampled", {".....", ".....", ".....", ".....", "....."}, {{138, 138}}},
             Case{"diagonal walled: straight down", {".....", ".....", "..#..", ".....", "....."}, {tileCentre(1, 4)}},
             Case{"diagonal and down walled: to the right", {".....", ".....", ".##..", ".....", "....."}, {tileCentre(4, 1)}},
         }) {
        CAstar astar;
        testgrid::load(astar, c.rows);
        // Set to the opposite of the expected answer, here and in the last check, so a call that
        // leaves the flag unwritten fails the test.
        bool blocked = true;
        EXPECT_EQ(astar.findStraightPath(centre(1), centre(1), centre(4), centre(4), blocked), c.expected) << c.name;
        EXPECT_FALSE(blocked) << c.name;
    }

    CAstar astar;
    // Walls on every side: the diagonal and both axes fail, so the path is empty and the flag
    // tells why.
    testgrid::load(astar, {"###", "#.#", "###"});
    bool blocked = false;
    EXPECT_TRUE(astar.findStraightPath(centre(1), centre(1), 200, 200, blocked).empty());
    EXPECT_TRUE(blocked);
}

} // namespace
