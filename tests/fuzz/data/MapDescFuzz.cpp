// Reads arbitrary text as the map editor's description file; what it saves reads back the same.

#include "FrameWork/FW_GameScene/CMapResLinkMgr.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMapResLinkMgr first;
    first.LoadDescText(std::string(reinterpret_cast<const char*>(data), size));
    const std::string saved = first.SaveDescText();
    CMapResLinkMgr second;
    second.LoadDescText(saved);
    if (second.SaveDescText() != saved)
        std::abort();
    return 0;
}
