// Reads arbitrary bytes as the dungeon file, saves what was read and reads that back.

#include "FrameWork/battle/CDungeonDataMgr.h"
#include "RoundTripFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzzReadSaveRead<CDungeonDataMgr>(data, size); }
