// Reads arbitrary bytes as the story file, saves what was read and reads that back.

#include "FrameWork/battle/CStoryDataMgr.h"
#include "RoundTripFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzzReadSaveRead<CStoryDataMgr>(data, size); }
