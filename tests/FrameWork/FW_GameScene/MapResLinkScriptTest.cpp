/*
 * Drives the map link manager from Lua and checks the results both in the script and, for the
 * count, through the C++ instance, which shows that both sides use the same object. The steps
 * build on each other: the four links made first serve all later queries.
 */
#include "FrameWork/FW_FrameWork/ScriptFixture.h"

#include "FrameWork/FW_GameScene/CMapResLinkMgr.h"

namespace {

class MapResLinkScript : public ScriptFixture {};

TEST_F(MapResLinkScript, LinksAndDescriptionsFromScripts)
{
    // Map 10 is added a second time with other values and must be refused, leaving its link to
    // resource 3.
    run("m = CMapResLinkMgr:getInstance()"
        "added = m:AddResLink(12, 3, 0) and m:AddResLink(10, 3, 1) and m:AddResLink(11, 3, 2) and m:AddResLink(20, 4, 2)"
        "again = m:AddResLink(10, 9, 9)");
    EXPECT_TRUE(holds("added and not again and m:getDataNum() == 4"));
    EXPECT_EQ(CMapResLinkMgr::instance()->getDataNum(), 4);

    run("res, kind = m:getResLink(20, 0, 0) noRes, noKind = m:getResLink(99, 0, 7)");
    EXPECT_TRUE(holds("res == 4 and kind == 2 and noRes == 0 and noKind == 7"));

    // Ids come back in ascending order although 12 was added first, and the second argument caps
    // how many are returned.
    run("count, ids = m:getMapIDByResID(3, 2, {}) all, allIds = m:getMapIDByResID(3, 10, {})");
    EXPECT_TRUE(holds("count == 2 and #ids == 2 and ids[1] == 10 and ids[2] == 11"));
    EXPECT_TRUE(holds("all == 3 and #allIds == 3 and allIds[3] == 12"));

    run("m:SetMapDesc(10, 'harbour') m:SetResDesc(3, 'coast')"
        "mapId, resId, k, mapDesc, resDesc = m:getMapInfoByOrder(0, 0, 0, 0, '', '')");
    EXPECT_TRUE(holds("mapId == 10 and resId == 3 and k == 1 and mapDesc == 'harbour' and resDesc == 'coast'"));
    // A resource number of 1000000 plus a map id yields that map's description.
    EXPECT_TRUE(holds("m:GetMapDesc(10) == 'harbour' and m:GetResDesc(1000010) == 'harbour' and m:GetResDesc(5) == ''"));
    EXPECT_TRUE(holds("m:RemoveResLink(10, 4) == false and m:RemoveResLink(10, 0) and m:getDataNum() == 3"));
}

} // namespace
