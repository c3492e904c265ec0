// Reads arbitrary bytes as the map unit file, writes what was read in the same layout and reads
// that back: it must read completely and write the very same bytes.

#include "FrameWork/FW_GameScene/MapUnitFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MapUnitFile first;
    readMapUnitFile(data, static_cast<unsigned>(size), first);
    const CDataWriteBuff saved = writeMapUnitFile(first);
    MapUnitFile second;
    const DataFileResult reread =
        readMapUnitFile(saved.GetData(), static_cast<unsigned>(saved.GetLength()), second);
    // Nothing read writes nothing, which reads as no file at all.
    if (reread != DataFileResult::Complete && saved.GetLength() != 0)
        std::abort();
    if (second.maps.size() != first.maps.size())
        std::abort();
    const CDataWriteBuff again = writeMapUnitFile(second);
    if (again.GetLength() != saved.GetLength() ||
        std::memcmp(again.GetData(), saved.GetData(), static_cast<size_t>(saved.GetLength())) != 0)
        std::abort();
    return 0;
}
