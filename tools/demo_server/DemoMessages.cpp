/*
 * Encodes messages with the one shared MsgCoder, which is reset, filled and read out within a
 * single call. A message must therefore be finished before the next is started.
 */
#include "DemoMessages.h"

#include "FrameWork/net/MsgCoder.h"

namespace demoserver {

namespace {

MsgCoder* startWith(std::initializer_list<int64_t> values)
{
    MsgCoder* coder = MsgCoder::GetInstance();
    coder->Reset();
    for (int64_t value : values)
        coder->PushInt(value);
    return coder;
}

std::string finish(MsgCoder* coder, uint16_t protocol)
{
    uint32_t length = 0;
    const char* bytes = coder->ToBinary(protocol, 0, length);
    // The length is passed because the bytes can contain zeros, which would end a plain C string
    // early.
    return std::string(bytes, length);
}

} // namespace

std::string ints(uint16_t protocol, std::initializer_list<int64_t> values)
{
    return finish(startWith(values), protocol);
}

std::string intsAndText(uint16_t protocol, std::initializer_list<int64_t> values, const std::string& text)
{
    MsgCoder* coder = startWith(values);
    coder->PushString(text);
    return finish(coder, protocol);
}

} // namespace demoserver
