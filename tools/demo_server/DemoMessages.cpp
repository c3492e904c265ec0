#include "DemoMessages.h"

#include "FrameWork/net/MsgCoder.h"

namespace demoserver {

std::string ints(uint16_t protocol, std::initializer_list<int64_t> values)
{
    MsgCoder* coder = MsgCoder::GetInstance();
    coder->Reset();
    for (int64_t value : values)
        coder->PushInt(value);
    uint32_t length = 0;
    const char* bytes = coder->ToBinary(protocol, 0, length);
    return std::string(bytes, length);
}

} // namespace demoserver
