// Reads arbitrary bytes as the effect defaults file, saves what was read and reads that back.

#include "FrameWork/FW_Effect/EffInfo.h"
#include "RoundTripFuzz.h"

namespace {

// The file's reader and writer in the shape the round trip expects.
struct EffInfoFile {
    EffInfoTable table;
    DataFileResult LoadFromBytes(const void* data, unsigned size) { return effinfo::readTable(data, size, table); }
    CDataWriteBuff SaveToBytes() const { return effinfo::writeTable(table); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzzReadSaveRead<EffInfoFile>(data, size); }
