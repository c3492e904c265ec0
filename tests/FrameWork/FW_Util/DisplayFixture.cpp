/*
 * Prepares a scene, a script state and file search for the display tests, and gives them helpers
 * for pictures, taps and script handlers. SetUp extends the base fixture and TearDown undoes
 * things in reverse. Handlers made by recordingHandler append to the script table that SetUp
 * creates, and calls reads it back as text lines.
 */
#include "DisplayFixture.h"

#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/renderer/FrameCapture.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/LayerColor.h"

void DisplayFixture::SetUp()
{
    LoadingFixture::SetUp();
    // This replaces the whole search list; the test's folder comes first, so a file written there
    // wins over a package file of the same name.
    engine::FileUtils::getInstance().setSearchPaths({dir.str(), GC_DEMO_PACKAGE_SOURCE_DIR "/"});
    run("calls = {}");
}

void DisplayFixture::TearDown()
{
    // Nodes and autoreleased objects go before the base fixture is torn down. The touch listener
    // below captures this, so it must not outlive the fixture.
    if (scene())
        scene()->removeAllChildren();
    engine::AutoreleasePool::getInstance().clear();
    LoadingFixture::TearDown();
}

void DisplayFixture::addBackdrop(engine::Color4B color) { scene()->addChild(engine::LayerColor::create(color), -100); }

engine::Sprite* DisplayFixture::addSolidSprite(engine::Color4B color, float x, float y, int w, int h)
{
    engine::Sprite* sprite = engine::Sprite::createWithTexture(testsupport::makeSolidTexture(w, h, color));
    sprite->setPosition(x, y);
    scene()->addChild(sprite);
    return sprite;
}

std::string DisplayFixture::writePicture(const std::string& name, engine::Color4B color, int w, int h)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < w * h; ++i)
        pixels.insert(pixels.end(), {color.r, color.g, color.b, color.a});
    // An expectation rather than an assertion, because GoogleTest's fatal assertions need a
    // function that returns void.
    EXPECT_TRUE(engine::FrameCapture::writePNG(dir.file(name).string(), pixels, w, h));
    return name;
}

void DisplayFixture::addClaimingNodeBeneath()
{
    auto* beneath = engine::Node::create();
    // Order -50 lies above the backdrop at -100 and below nodes added with the default order.
    scene()->addChild(beneath, -50);
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this](engine::Touch*, engine::Event*) {
        ++beneathHeard;
        return true;
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, beneath);
}

void DisplayFixture::tap(engine::Vec2 at)
{
    // Touch input counts y from the top of the 150-unit view, so design y 40 becomes 110.
    const engine::Vec2 frame(at.x, 150 - at.y);
    input.began(1, frame);
    input.ended(1, frame);
}

int DisplayFixture::recordingHandler(const std::string& tag)
{
    // The tag is pasted into script source and into a format string, so it must hold no quote or
    // percent sign.
    return handle("function(x, y) calls[#calls + 1] = string.format('" + tag + " %d %d', x, y) end");
}

std::vector<std::string> DisplayFixture::calls()
{
    // The doubled backslash leaves the newline escape for the script to read. An empty table gives
    // an empty text and so an empty vector.
    run("callsText = table.concat(calls, '\\n')");
    std::vector<std::string> out;
    const std::string text = global("callsText");
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // For the last entry end is npos; the huge count is cut to the rest of the text.
        out.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}
