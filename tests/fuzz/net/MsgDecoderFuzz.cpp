// Feeds arbitrary bytes to MsgDecoder::Decode and pops every value in an order the input picks.

#include "FrameWork/net/MsgDecoder.h"
#include "engine/base/Log.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        engine::setLogSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    if (size == 0)
        return 0;

    // The first byte chooses the kinds popped; the rest, copied to an exactly sized block so any
    // read past it is caught, is the message.
    const uint8_t pops = data[0];
    const std::vector<char> message(data + 1, data + size);
    engine::RefPtr<MsgDecoder> decoder(new MsgDecoder());
    decoder->release();
    decoder->Decode(message.data(), message.size());
    for (size_t i = 0; i < decoder->GetNodeCount() + 2; ++i) {
        switch ((pops >> (2 * (i % 4))) & 3) {
        case 0: decoder->PopInt(); break;
        case 1: decoder->PopString(); break;
        case 2: decoder->PopStream(); break;
        default: decoder->PopArray(); break;
        }
    }
    decoder->Reset();
    decoder->PopInt();
    engine::AutoreleasePool::getInstance().clear();
    return 0;
}
