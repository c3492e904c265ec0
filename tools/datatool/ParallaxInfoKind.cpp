/*
 * Converts the table of parallax backgrounds between its binary file and JSON. One pair of visitor
 * templates names the fields for both directions: with a JsonRecordWriter they print a const
 * record, with a JsonRecordReader they fill a fresh one. The binary side is left to the
 * parallaxinfo functions, and a ParallaxTable keyed by id stands between the two forms.
 */
#include "FrameWork/FW_Effect/ParallaxData.h"
#include "tools/datatool/DataKinds.h"
#include "tools/datatool/JsonRecordIO.h"

#include <vector>

namespace datatool {

namespace {

// The names given here are the JSON keys for writing and reading alike, so renaming one makes
// existing JSON files unreadable under the new name.
template <typename IO, typename Sprite>
void visitSprite(IO& io, Sprite& sprite)
{
    io.value("id", sprite.id);
    io.text("name", sprite.name);
    io.text("texture", sprite.texture);
    io.value("offsetX", sprite.offsetX);
    io.value("offsetY", sprite.offsetY);
    io.value("ratioX", sprite.ratioX);
    io.value("ratioY", sprite.ratioY);
    io.value("anchorX", sprite.anchorX);
    io.value("anchorY", sprite.anchorY);
    io.value("scale", sprite.scale);
}

template <typename IO, typename Background>
void visitBackground(IO& io, Background& background)
{
    io.value("id", background.id);
    io.text("name", background.name);
    io.list("sprites", background.sprites, [](auto& spriteIO, auto& sprite) { visitSprite(spriteIO, sprite); });
}

DataFileResult toJson(const void* data, unsigned size, std::string& json)
{
    ParallaxTable table;
    const DataFileResult result = parallaxinfo::readTable(data, size, table);
    // writeDocument asks for records by position, which the table does not offer. The pointers
    // stay valid because the table outlives the call.
    std::vector<const ParallaxData*> entries;
    for (const auto& [id, entry] : table)
        entries.push_back(entry.get());
    json = writeDocument(parallaxinfo::kFileTag, "backgrounds", parallaxinfo::kVersion, entries.size(),
                         [&](JsonRecordWriter& io, size_t i) { visitBackground(io, *entries[i]); });
    return result;
}

std::string toBinary(const rapidjson::Value& root, CDataWriteBuff& out)
{
    ParallaxTable table;
    JsonRecordReader reader(parallaxinfo::kVersion);
    reader.readDocument(root, parallaxinfo::kFileTag, "backgrounds", "id", [&](JsonRecordReader& io) {
        auto entry = std::make_unique<ParallaxData>();
        visitBackground(io, *entry);
        // The id is copied before the entry is moved into the table. If two backgrounds carry id
        // 7, the second emplace returns false and the record is reported. The ok() test comes
        // first so that a record with a faulty field is not stored.
        const int32_t id = entry->id;
        if (io.ok() && !table.emplace(id, std::move(entry)).second)
            io.failRecord("background " + std::to_string(id) + " is listed twice");
    });
    if (reader.ok())
        out = parallaxinfo::writeTable(table);
    return reader.error();
}

} // namespace

const DataKind& parallaxInfoKind()
{
    static const DataKind kind{parallaxinfo::kFileTag, parallaxinfo::kFilePath,
                               "parallax backgrounds: textured sprites scrolling at their own rates", toJson, toBinary};
    return kind;
}

} // namespace datatool
