// Drives the read buffer with operations taken from the input itself: the first byte of each
// step picks the operation, the following bytes its arguments, and the rest of the input is the
// block being read. Every step must keep the position inside the block.

#include "FrameWork/FW_Util/DataReadBuff.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t kSteps = 16;
constexpr size_t kStepBytes = 5; // operation + a 32-bit argument

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t scriptBytes = std::min(size, kSteps * kStepBytes);
    const uint8_t* block = data + scriptBytes;
    const unsigned blockSize = static_cast<unsigned>(size - scriptBytes);
    CDataReadBuff buff(block, blockSize);

    unsigned char scratch[256];
    std::string text;
    for (size_t at = 0; at + kStepBytes <= scriptBytes; at += kStepBytes) {
        int32_t arg = 0;
        std::memcpy(&arg, data + at + 1, 4);
        const unsigned before = buff.GetPos();
        switch (data[at] % 6) {
        case 0: {
            const unsigned elem = 1 + (static_cast<unsigned>(arg) & 0x7), count = (static_cast<unsigned>(arg) >> 3) & 0x1F;
            const bool ok = buff.Read(scratch, elem, count);
            check(ok == (before + elem * count <= blockSize));
            check(buff.GetPos() == (ok ? before + elem * count : before));
            break;
        }
        case 1: buff.PopData(scratch, arg % 257); break;
        case 2: { int32_t v = 0; buff.PopValue(v); break; }
        case 3:
            buff.PopString(text);
            check(text.size() <= blockSize);
            break;
        case 4: buff.Seek(arg, data[at + 1] % 4); break;
        default: { int64_t v = 0; buff.PopValue(v); break; }
        }
        check(buff.GetPos() <= blockSize);
        check(buff.GetRemainPtr() == block + buff.GetPos());
    }
    return 0;
}
