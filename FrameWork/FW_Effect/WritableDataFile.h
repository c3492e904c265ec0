#pragma once
// Editing aids save data files under the writable folder, which the game searches before its
// packs, so that an edited table is the one loaded next time.

#include "FrameWork/FW_Util/DataWriteBuff.h"

// False (logged) when the file cannot be written.
bool saveToWritableFolder(const CDataWriteBuff& bytes, const char* relativePath);
