#pragma once
// The property every data-file reader must hold for any input: it reads without fault, and what
// it then saves reads back completely and saves to the very same bytes.

#include "FrameWork/FW_Util/DataWriteBuff.h"
#include "FrameWork/FW_Util/TaggedFile.h"
#include "engine/base/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

template <typename Manager>
int fuzzReadSaveRead(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        engine::setLogSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;

    Manager first;
    first.LoadFromBytes(data, static_cast<unsigned>(size));
    const CDataWriteBuff saved = first.SaveToBytes();
    Manager second;
    if (second.LoadFromBytes(saved.GetData(), static_cast<unsigned>(saved.GetLength())) != DataFileResult::Complete)
        std::abort();
    const CDataWriteBuff again = second.SaveToBytes();
    if (again.GetLength() != saved.GetLength() ||
        std::memcmp(again.GetData(), saved.GetData(), static_cast<size_t>(saved.GetLength())) != 0)
        std::abort();
    return 0;
}
