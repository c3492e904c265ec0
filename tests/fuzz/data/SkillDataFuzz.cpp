// Reads arbitrary bytes as the skill file, saves what was read and reads that back.

#include "FrameWork/battle/CSkillDataMgr.h"
#include "RoundTripFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzzReadSaveRead<CSkillDataMgr>(data, size); }
