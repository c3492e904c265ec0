// Reads arbitrary bytes as the behaviour-tree file, saves what was read and reads that back.

#include "FrameWork/battle/CBevTreeDataMgr.h"
#include "RoundTripFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzzReadSaveRead<CBevTreeDataMgr>(data, size); }
