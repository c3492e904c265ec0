#pragma once
// The path store lives below the layers that use it, in FrameWork/FW_Util; this name stays for
// code that still includes it from here.

#include "FrameWork/FW_Util/MyUtils.h"
