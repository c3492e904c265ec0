// Reads arbitrary bytes as the map resource-link file, saves what was read and reads that back.

#include "FrameWork/FW_GameScene/CMapResLinkMgr.h"
#include "RoundTripFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzzReadSaveRead<CMapResLinkMgr>(data, size); }
