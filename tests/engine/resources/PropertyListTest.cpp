/*
 * Checks that a property list in XML turns into typed values and that a bad one gives nothing at
 * all. The helper sends text through FileUtils, the route that logs one line and returns an empty
 * map on failure, while the nesting test calls the parser directly to see its error text and
 * result. One sample document serves the type checks, the copy check and the truncation checks, so
 * a change to it affects all three.
 */
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/PropertyList.h"

#include <gtest/gtest.h>

using engine::Value;
using engine::ValueMap;

namespace {

// The size goes along with the pointer, so the text may hold any bytes. An empty map stands for
// failure, which is why the tests also count log lines.
engine::ValueMap parseMap(const std::string& xml)
{
    return engine::FileUtils::getInstance().getValueMapFromData(reinterpret_cast<const uint8_t*>(xml.data()),
                                                                xml.size());
}

// The text begins right after the opening bracket, because an XML declaration must be the very
// first thing in a document.
const char* kDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>name</key><string>hero &amp; co</string>
    <key>count</key><integer>-42</integer>
    <key>scale</key><real>1.5</real>
    <key>on</key><true/>
    <key>off</key><false/>
    <key>when</key><date>2024-05-01T10:00:00Z</date>
    <key>blob</key><data>AAEC</data>
    <key>empty</key><string></string>
    <key>list</key>
    <array>
        <integer>1</integer>
        <dict><key>inner</key><string>{{1,2},{3,4}}</string></dict>
        <array/>
    </array>
</dict>
</plist>)";

} // namespace

TEST(PropertyList, ReadsEveryValueKind)
{
    const ValueMap map = parseMap(kDocument);
    ASSERT_EQ(map.size(), 9u);
    EXPECT_EQ(map.at("name").asString(), "hero & co");
    EXPECT_EQ(map.at("count").getType(), Value::Type::INTEGER);
    EXPECT_EQ(map.at("count").asInt(), -42);
    EXPECT_DOUBLE_EQ(map.at("scale").asDouble(), 1.5);
    EXPECT_TRUE(map.at("on").asBool());
    EXPECT_FALSE(map.at("off").asBool());
    // Dates and data blocks stay strings exactly as written; the data block is not turned into
    // bytes.
    EXPECT_EQ(map.at("when").asString(), "2024-05-01T10:00:00Z");
    EXPECT_EQ(map.at("blob").asString(), "AAEC");
    // An empty element is still a STRING and must not turn into a null value, which stands for a
    // missing key.
    EXPECT_EQ(map.at("empty").getType(), Value::Type::STRING);

    const auto& list = map.at("list").asValueVector();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].asInt(), 1);
    EXPECT_EQ(engine::valueAt(list[1].asValueMap(), "inner").asString(), "{{1,2},{3,4}}");
    EXPECT_EQ(list[2].getType(), Value::Type::VECTOR);
    EXPECT_TRUE(engine::valueAt(map, "absent").isNull());
}

TEST(PropertyList, ValuesConvertBetweenScalarKinds)
{
    EXPECT_EQ(Value("12").asInt(), 12);
    // The fraction is cut off, not rounded: 2.75 gives 2.
    EXPECT_EQ(Value("2.75").asInt(), 2);
    EXPECT_FLOAT_EQ(Value(int64_t(3)).asFloat(), 3.f);
    EXPECT_EQ(Value(3.5).asString(), "3.5");
    EXPECT_TRUE(Value("true").asBool());
    EXPECT_FALSE(Value("0").asBool());
    // A number beyond the range of int stops at the largest int.
    EXPECT_EQ(Value(1e300).asInt(), std::numeric_limits<int>::max());

    // The value is copied out before the temporary map dies at the end of this statement. Clearing
    // one copy must then leave the other with its three elements.
    Value copy = parseMap(kDocument).at("list");
    const Value deep = copy;
    copy.asValueVector().clear();
    EXPECT_EQ(deep.asValueVector().size(), 3u);
}

TEST(PropertyList, MalformedDocumentsGiveNothingAndOneLogLine)
{
    const std::string full = kDocument;
    // Some entries are sound XML but break the plist rules, such as a key without a value or an
    // unknown element.
    const char* broken[] = {
        "",
        "<plist><dict><key>a</key><string>x</string>",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><string>no key</string></dict></plist>",
        "<plist><dict><key>a</key><integer>many</integer></dict></plist>",
        "<plist><dict><key>a</key><color>red</color></dict></plist>",
        "<plist><string>not a dictionary</string></plist>",
        "\x89PNG\r\n\x1a\n",
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        engine::LogCapture capture;
        EXPECT_TRUE(parseMap(text).empty());
        EXPECT_EQ(capture.lines().size(), 1u);
    }
    // The last cut removes the closing plist tag, the line break and one bracket, so all the
    // values have been read and still none may be returned.
    for (size_t cut : {full.size() / 3, full.size() / 2, full.size() - 10}) {
        engine::LogCapture capture;
        EXPECT_TRUE(parseMap(full.substr(0, cut)).empty()) << cut;
        EXPECT_EQ(capture.lines().size(), 1u);
    }
}

TEST(PropertyList, HostileNestingIsRefused)
{
    // The tags are balanced, so depth is the only thing wrong; a parser that calls itself for each
    // level would use stack for all 5000.
    std::string deep = "<plist>";
    for (int i = 0; i < 5000; ++i)
        deep += "<array>";
    for (int i = 0; i < 5000; ++i)
        deep += "</array>";
    deep += "</plist>";
    engine::Value root;
    std::string error;
    EXPECT_FALSE(engine::parsePropertyList(reinterpret_cast<const uint8_t*>(deep.data()), deep.size(), root, error));
    EXPECT_FALSE(error.empty());
    // The caller's value must stay null, with no partly built arrays left in it.
    EXPECT_TRUE(root.isNull());
}
