/*
 * Reads parallax backgrounds from a tagged file into a table keyed by id, and writes such a table
 * back. Both directions follow the same fixed field order, so readSprite and writeSprite, and
 * likewise readBackground and writeTable, have to change together. The byte overload of readTable
 * checks the tag and hands over to the reader overload, which takes one background per record.
 */
#include "FrameWork/FW_Effect/ParallaxData.h"

namespace parallaxinfo {

namespace {

void readSprite(CDataReadBuff& buff, ParallaxNodeData& sprite)
{
    buff.PopValue(sprite.id);
    buff.PopString(sprite.name);
    buff.PopString(sprite.texture);
    for (int32_t* field : {&sprite.offsetX, &sprite.offsetY, &sprite.ratioX, &sprite.ratioY, &sprite.anchorX,
                           &sprite.anchorY, &sprite.scale})
        buff.PopValue(*field);
}

void readBackground(CDataReadBuff& buff, ParallaxTable& table)
{
    auto data = std::make_unique<ParallaxData>();
    buff.PopValue(data->id);
    buff.PopString(data->name);
    int32_t spriteCount = 0;
    buff.PopValue(spriteCount);
    // Stored counts are not trusted: reading stops when the data does.
    for (int32_t i = 0; i < spriteCount && buff.GetRemainSize() > 0 && !buff.HadShortRead(); ++i)
        readSprite(buff, data->sprites.emplace_back());
    // The id is copied first because data is moved from on the next line. Assigning through the
    // index lets a later background replace an earlier one of the same id.
    const int32_t id = data->id;
    table[id] = std::move(data);
}

void writeSprite(CDataWriteBuff& buff, const ParallaxNodeData& sprite)
{
    buff.WriteValue(sprite.id);
    buff.WriteString(sprite.name);
    buff.WriteString(sprite.texture);
    for (int32_t field : {sprite.offsetX, sprite.offsetY, sprite.ratioX, sprite.ratioY, sprite.anchorX,
                          sprite.anchorY, sprite.scale})
        buff.WriteValue(field);
}

} // namespace

DataFileResult readTable(TaggedFileReader& file, ParallaxTable& table)
{
    const int read = file.readRecords([&](CDataReadBuff& buff) { readBackground(buff, table); });
    return file.resultAfter(read);
}

DataFileResult readTable(const void* data, unsigned size, ParallaxTable& table)
{
    // Cleared before the tag check, so rejected bytes leave an empty table. The reader overload
    // does not clear: it adds to what the table already holds.
    table.clear();
    TaggedFileReader file;
    if (!file.openBytes(data, size, kFileTag))
        return DataFileResult::Rejected;
    return readTable(file, table);
}

CDataWriteBuff writeTable(const ParallaxTable& table)
{
    TaggedFileWriter file(kFileTag, kVersion, static_cast<int>(table.size()));
    CDataWriteBuff& buff = file.buff();
    for (const auto& [id, data] : table) {
        buff.WriteValue(data->id);
        buff.WriteString(data->name);
        buff.WriteValue(static_cast<int32_t>(data->sprites.size()));
        for (const ParallaxNodeData& sprite : data->sprites)
            writeSprite(buff, sprite);
    }
    return std::move(file.buff());
}

} // namespace parallaxinfo
