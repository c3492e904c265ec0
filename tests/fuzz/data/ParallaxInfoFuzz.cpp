// Reads arbitrary bytes as the parallax background file, saves what was read and reads that back.

#include "FrameWork/FW_Effect/ParallaxData.h"
#include "RoundTripFuzz.h"

namespace {

struct ParallaxFile {
    ParallaxTable table;
    DataFileResult LoadFromBytes(const void* data, unsigned size) { return parallaxinfo::readTable(data, size, table); }
    CDataWriteBuff SaveToBytes() const { return parallaxinfo::writeTable(table); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzReadSaveRead<ParallaxFile>(data, size);
}
