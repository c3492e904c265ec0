/*
 * Checks the parallax background from its data table to the pixels on screen. Records handed to
 * CParallaxDataMgr become sprites on a ParallaxLayer, which MovePos scrolls at each sprite's own
 * rate; pixels read after stepFrame show where they ended up. Other tests edit the table, save and
 * reload it, or feed hand-written bytes to the reader. Textures are real PNG files in the test's
 * folder, in plain colours that tell sky, block and backdrop apart.
 */
#include "EffectFixture.h"

#include "FrameWork/FW_Effect/CParallaxDataMgr.h"
#include "FrameWork/FW_Effect/ParallaxData.h"
#include "FrameWork/FW_Effect/ParallaxLayer.h"
#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/FW_FrameWork/CTouchLayer.h"
#include "engine/renderer/FrameCapture.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/ParallaxNode.h"

#include <filesystem>

namespace {

using engine::Color4B;
using engine::Vec2;
using testsupport::rgbNear;

constexpr Color4B kBackdrop{0, 0, 128, 255};

// Ratios are percentages, so 50 means half the movement, and one value serves both axes. Anchor
// and scale keep the record's defaults, which a test may overwrite afterwards.
ParallaxNodeData spriteRecord(int id, const std::string& texture, int ratio, int offsetX, int offsetY)
{
    ParallaxNodeData record;
    record.id = id;
    record.name = "sprite " + std::to_string(id);
    record.texture = texture;
    record.ratioX = record.ratioY = ratio;
    record.offsetX = offsetX;
    record.offsetY = offsetY;
    return record;
}

class ParallaxTest : public EffectFixture {
protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        // Lies behind the parallax layer, so a pixel that no sprite covers reads as the backdrop
        // colour.
        scene()->addChild(engine::LayerColor::create(kBackdrop), -10);
        writeTexture("far.png", 200, 150, {255, 0, 0, 255});
        writeTexture("near.png", 20, 20, {0, 255, 0, 255});
        engine::FileUtils::getInstance().addSearchPath(dir.str(), true);
    }

    void TearDown() override
    {
        // The manager goes first, while the layer its parallax layer hangs on still exists.
        CParallaxDataMgr::destroyInstance();
        EffectFixture::TearDown();
    }

    void writeTexture(const std::string& name, int width, int height, Color4B colour)
    {
        // Records name a bare file such as "far.png", while the file itself lies under
        // kTextureFolder, so the prefix is added here and its folders are created before writing.
        const std::filesystem::path path = dir.file(std::string(parallaxinfo::kTextureFolder) + name);
        std::filesystem::create_directories(path.parent_path());
        std::vector<uint8_t> pixels;
        for (int i = 0; i < width * height; ++i)
            pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
        // A fatal assertion leaves just this helper. SetUp runs on, but GoogleTest then skips the
        // test body.
        ASSERT_TRUE(engine::FrameCapture::writePNG(path.string(), pixels, width, height));
    }

    static CParallaxDataMgr& parallax() { return *CParallaxDataMgr::getInstance(); }
    // Dereferences the layer, so call it after SetParallaxLayerData or SetParallaxLayerDataByIndex
    // has made one.
    static engine::ParallaxNode& node() { return *parallax().GetParallaxLayer()->getParallaxNode(); }

    // A far sky following half the movement and a near block following all of it.
    static ParallaxData sky()
    {
        ParallaxData data;
        data.id = 1;
        data.sprites = {spriteRecord(1, "far.png", 50, 0, 0), spriteRecord(2, "near.png", 100, 50, 50)};
        return data;
    }
};

TEST_F(ParallaxTest, SpritesGetTagsFrom100AndTheirListPositionAsZOrder)
{
    ParallaxData data = sky();
    // Third in the list, so it gets tag 102 and z order 2. Its percentages turn into factors:
    // ratio 25 to 0.25, anchor 50 and 100 to (0.5, 1.0), scale 200 to 2.0.
    data.sprites.push_back(spriteRecord(3, "near.png", 25, 7, 8));
    data.sprites[2].anchorX = 50;
    data.sprites[2].anchorY = 100;
    data.sprites[2].scale = 200;
    parallax().SetParallaxLayerData(&data);
    ASSERT_EQ(node().getChildrenCount(), 3u);
    for (int i = 0; i < 3; ++i) {
        const engine::Node* sprite = node().getChildByTag(100 + i);
        ASSERT_NE(sprite, nullptr) << i;
        EXPECT_EQ(sprite->getLocalZOrder(), i);
    }
    ParallaxLayer& layer = *parallax().GetParallaxLayer();
    EXPECT_EQ(layer.getChildRatio(102), Vec2(0.25f, 0.25f));
    EXPECT_EQ(layer.getChildOffset(102), Vec2(7, 8));
    EXPECT_EQ(layer.getChild(102)->getAnchorPoint(), Vec2(0.5f, 1.0f));
    EXPECT_FLOAT_EQ(layer.getChild(102)->getScaleX(), 2.0f);
    EXPECT_EQ(layer.getChild(100)->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(layer.getParent(), CLayerManager::instance()->GetLayer(2));
}

TEST_F(ParallaxTest, ASpriteWhoseTextureIsMissingIsSkipped)
{
    ParallaxData data = sky();
    // The missing texture takes list position 1. Tag 101 then stays unused and the near block gets
    // 102, because tags follow the position in the list and not the number of sprites made.
    data.sprites.insert(data.sprites.begin() + 1, spriteRecord(9, "nowhere.png", 10, 0, 0));
    parallax().SetParallaxLayerData(&data);
    EXPECT_EQ(node().getChildrenCount(), 2u);
    EXPECT_NE(node().getChildByTag(100), nullptr);
    EXPECT_EQ(node().getChildByTag(101), nullptr);
    EXPECT_NE(node().getChildByTag(102), nullptr);
}

TEST_F(ParallaxTest, NoDataOnlyMakesTheLayerAndNewDataReplacesTheSprites)
{
    // Null data still creates the layer and puts it on layer 2, with no sprites.
    parallax().SetParallaxLayerData(nullptr);
    ParallaxLayer* layer = parallax().GetParallaxLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getParent(), CLayerManager::instance()->GetLayer(2));
    EXPECT_EQ(node().getChildrenCount(), 0u);
    const ParallaxData data = sky();
    parallax().SetParallaxLayerData(&data);
    // Setting the same data again must replace the sprites: two are expected, not four.
    parallax().SetParallaxLayerData(&data);
    EXPECT_EQ(node().getChildrenCount(), 2u);
    // Null data does not clear a layer that already has sprites.
    parallax().SetParallaxLayerData(nullptr);
    EXPECT_EQ(node().getChildrenCount(), 2u);
}

TEST_F(ParallaxTest, ClearingTakesTheLayerOffOnce)
{
    // The result tells whether there was a layer to remove, so it is false before the first data
    // and again after the clearing.
    EXPECT_FALSE(parallax().ClearParallaxLayer());
    const ParallaxData data = sky();
    parallax().SetParallaxLayerData(&data);
    EXPECT_TRUE(parallax().ClearParallaxLayer());
    EXPECT_EQ(CLayerManager::instance()->GetLayer(2)->getChildrenCount(), 0u);
    EXPECT_FALSE(parallax().ClearParallaxLayer());
}

TEST_F(ParallaxTest, TheBackgroundScrollsAtEachSpritesRateWhenTheViewMoves)
{
    const ParallaxData data = sky();
    parallax().SetParallaxLayerData(&data);
    // Pixels can be read once a frame has been drawn. The block covers 50 to 70 on both axes, the
    // sky 0 to 200 across and 0 to 150 up.
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(60.5f, 60.5f), {0, 255, 0, 255}));
    EXPECT_TRUE(rgbNear(pixelAtDesign(190.5f, 75.5f), {255, 0, 0, 255}));

    // The view went 40 right and 20 up: the near block follows all of it, the sky half.
    parallax().GetParallaxLayer()->MovePos(-40, -20);
    // The block moved by the full (-40, -20) to 10..30 across and 30..50 up, so its centre is near
    // (20, 40). The sky moved by (-20, -10) and now ends at 180: 175.5 is still red and 185.5
    // shows the backdrop. The block's old place shows the sky behind it.
    stepFrame();
    EXPECT_TRUE(rgbNear(pixelAtDesign(20.5f, 40.5f), {0, 255, 0, 255}));
    EXPECT_TRUE(rgbNear(pixelAtDesign(60.5f, 60.5f), {255, 0, 0, 255}));
    EXPECT_TRUE(rgbNear(pixelAtDesign(185.5f, 75.5f), kBackdrop));
    EXPECT_TRUE(rgbNear(pixelAtDesign(175.5f, 75.5f), {255, 0, 0, 255}));
}

TEST_F(ParallaxTest, RatiosAndOffsetsAreChangedByTag)
{
    const ParallaxData data = sky();
    parallax().SetParallaxLayerData(&data);
    ParallaxLayer& layer = *parallax().GetParallaxLayer();
    // Ratio 0 pins the block: despite the move by -40 it stays at its new offset, covering
    // 150..170 across and 10..30 up.
    layer.setChildRatio(101, Vec2(0, 0));
    layer.setChildOffset(101, Vec2(150, 10));
    layer.MovePos(-40, 0);
    stepFrame();
    EXPECT_EQ(layer.getChildRatio(101), Vec2(0, 0));
    EXPECT_TRUE(rgbNear(pixelAtDesign(160.5f, 20.5f), {0, 255, 0, 255}));
    // An unknown tag gives a zero vector.
    EXPECT_EQ(layer.getChildRatio(555), Vec2());
}

TEST_F(ParallaxTest, TheTableIsEditedByIdAndOrder)
{
    parallax().AddDefaultData(5, "dusk");
    // Adding an id that exists keeps the first entry.
    parallax().AddDefaultData(5, "ignored");
    EXPECT_EQ(parallax().GetParallaxData(5)->name, "dusk");
    ParallaxData data = sky();
    // The table stores a copy, so the rename below does not reach it. The copy also takes the key
    // 2 as its id in place of the record's own 1.
    parallax().SetParallaxData(2, &data);
    data.name = "changed afterwards";
    EXPECT_EQ(parallax().GetParallaxData(2)->id, 2);
    EXPECT_EQ(parallax().GetParallaxData(2)->name, "");
    EXPECT_EQ(parallax().GetParallaxDataNum(), 2);
    // Order means ascending id, not order of insertion: 5 was added first but comes second. Past
    // the end the result is null.
    EXPECT_EQ(parallax().ToolGetParallaxDataByOrder(0)->id, 2);
    EXPECT_EQ(parallax().ToolGetParallaxDataByOrder(1)->id, 5);
    EXPECT_EQ(parallax().ToolGetParallaxDataByOrder(2), nullptr);
    // Despite its name, the index here is the id.
    EXPECT_EQ(parallax().ToolGetParallaxDataByIndex(5), parallax().GetParallaxData(5));
    parallax().SetParallaxLayerDataByIndex(2);
    EXPECT_EQ(node().getChildrenCount(), 2u);
    parallax().DeleteParallaxData(2);
    EXPECT_FALSE(parallax().IsParallaxDataExsit(2));
    // Setting null removes the entry, which leaves the table empty.
    parallax().SetParallaxData(5, nullptr);
    EXPECT_EQ(parallax().GetParallaxDataNum(), 0);
}

TEST_F(ParallaxTest, SavedAndLoadedThroughTheWritableFolder)
{
    auto& files = engine::FileUtils::getInstance();
    // Sends the saved file into the test's own folder.
    files.setWritablePath(dir.str());
    ParallaxData data = sky();
    parallax().SetParallaxData(1, &data);
    ASSERT_TRUE(parallax().SaveDataFile());
    // Releasing and initialising again makes the checks below look at what was read from the file,
    // not at the table that was saved.
    parallax().Release();
    EXPECT_TRUE(parallax().Init());
    ASSERT_TRUE(parallax().IsParallaxDataExsit(1));
    EXPECT_EQ(parallax().GetParallaxData(1)->sprites[1].texture, "near.png");
    EXPECT_NE(parallax().GetParallaxLayer(), nullptr);
}

DataFileResult readBytes(const CDataWriteBuff& bytes, ParallaxTable& table)
{
    return parallaxinfo::readTable(bytes.GetData(), unsigned(bytes.GetLength()), table);
}

TEST(ParallaxFile, ASpriteCutShortKeepsScale100AndCountsBeyondTheDataReadWhatIsThere)
{
    // Both counts promise far more than follows: 50000 records and 1000000 sprites, with one of
    // each present. The reader has to stop at the end of the bytes and keep what it got.
    TaggedFileWriter file(parallaxinfo::kFileTag, 1, 50000);
    CDataWriteBuff& buff = file.buff();
    buff.WriteValue(int32_t{3});
    buff.WriteString("sky");
    buff.WriteValue(int32_t{1000000});
    buff.WriteValue(int32_t{8});
    buff.WriteString("cloud");
    buff.WriteString("cloud.png");
    // The sprite breaks off before its scale, which therefore keeps the default of 100. The 30 and
    // 40 are its ratios.
    for (int32_t value : {1, 2, 30, 40, 0, 0})
        buff.WriteValue(value);
    ParallaxTable table;
    EXPECT_EQ(readBytes(file.buff(), table), DataFileResult::Truncated);
    ASSERT_EQ(table.size(), 1u);
    ASSERT_EQ(table.at(3)->sprites.size(), 1u);
    const ParallaxNodeData& sprite = table.at(3)->sprites[0];
    EXPECT_EQ(sprite.texture, "cloud.png");
    EXPECT_EQ(sprite.ratioY, 40);
    EXPECT_EQ(sprite.scale, 100);
}

TEST(ParallaxFile, AnotherTagLeavesTheTableEmptyAndATableReadsBackTheSame)
{
    ParallaxTable table;
    auto data = std::make_unique<ParallaxData>();
    data->id = 4;
    data->sprites = {spriteRecord(1, "a.png", 10, 1, 2)};
    table[4] = std::move(data);
    const CDataWriteBuff bytes = parallaxinfo::writeTable(table);
    ParallaxTable read;
    ASSERT_EQ(readBytes(bytes, read), DataFileResult::Complete);
    EXPECT_EQ(read.at(4)->sprites.at(0).offsetY, 2);
    // The table still holds record 4 from the good read, so the last check shows that a rejected
    // file empties it.
    TaggedFileWriter wrong("AdvEffInfo", 1, 0);
    EXPECT_EQ(readBytes(wrong.buff(), read), DataFileResult::Rejected);
    EXPECT_TRUE(read.empty());
}

} // namespace
