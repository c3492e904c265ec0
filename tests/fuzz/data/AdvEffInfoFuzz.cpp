// Reads arbitrary bytes as the advanced-effect file, saves what was read and reads that back.

#include "FrameWork/FW_Effect/AdvEffData.h"
#include "RoundTripFuzz.h"

namespace {

struct AdvEffFile {
    AdvEffTable table;
    DataFileResult LoadFromBytes(const void* data, unsigned size) { return adveffinfo::readTable(data, size, table); }
    CDataWriteBuff SaveToBytes() const { return adveffinfo::writeTable(table); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzReadSaveRead<AdvEffFile>(data, size);
}
