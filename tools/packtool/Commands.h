#pragma once
// The packtool commands; each returns the process exit status.

#include "ToolOptions.h"

namespace packtool {

int buildPacks(const ToolOptions& options);
int listPacks(const ToolOptions& options);
int verifyPacks(const ToolOptions& options);
int extractPacks(const ToolOptions& options);
int buildUpdate(const ToolOptions& options);

} // namespace packtool
