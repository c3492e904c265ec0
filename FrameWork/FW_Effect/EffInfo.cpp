/*
 * Converts the effect table between its tagged binary file and a map, reading older, shorter
 * records but writing only the newest layout.
 */
#include "FrameWork/FW_Effect/EffInfo.h"

namespace effinfo {

namespace {

// How many of the record's int32 fields a file version stores.
int fieldsOfVersion(int version)
{
    switch (version) {
    case 1:
        return 4;
    case 2:
        return 5;
    default:
        return 6;
    }
}

} // namespace

DataFileResult readTable(const void* data, unsigned size, EffInfoTable& table)
{
    table.clear();
    TaggedFileReader file;
    if (!file.openBytes(data, size, kFileTag))
        return DataFileResult::Rejected;
    const int fields = fieldsOfVersion(file.version());
    const int read = file.readRecords([&](CDataReadBuff& buff) {
        // Zeroed for each record, so fields an older version lacks stay 0: version 1 fills id,
        // spotX, spotY and fps, leaving scale and dirType 0.
        int32_t values[6] = {};
        for (int i = 0; i < fields; ++i)
            buff.PopValue(values[i]);
        const EffInfo info{values[0], values[1], values[2], values[3], values[4], values[5]};
        table[info.id] = info;
    });
    return file.resultAfter(read);
}

CDataWriteBuff writeTable(const EffInfoTable& table)
{
    TaggedFileWriter file(kFileTag, kNewestVersion, static_cast<int>(table.size()));
    // The struct is written whole, which matches the six-field layout because it is 24 bytes
    // without padding.
    for (const auto& [id, info] : table)
        file.buff().Write(&info, sizeof info, 1);
    return std::move(file.buff());
}

} // namespace effinfo
