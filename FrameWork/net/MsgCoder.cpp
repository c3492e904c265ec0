#include "FrameWork/net/MsgCoder.h"

#include "FrameWork/net/CStreamBuff.h"
#include "FrameWork/net/CodecError.h"
#include "FrameWork/net/CompressBuff.h"
#include "engine/base/Log.h"


using namespace msgwire;

namespace {
MsgCoder* g_coder = nullptr;
}

MsgCoder* MsgCoder::GetInstance()
{
    if (!g_coder)
        g_coder = new MsgCoder();
    return g_coder;
}

void MsgCoder::DestroyInstance()
{
    delete g_coder;
    g_coder = nullptr;
}

void MsgCoder::Reset()
{
    _head.Reset();
    _bodyLength = 0;
    _refused = false;
}

void MsgCoder::PushStream(CStreamBuff* stream)
{
    if (_refused)
        return;
    if (!stream) {
        refuse("MsgCoder Err12--MsgCoder::PushStream,no stream");
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(stream->GetBuff());
    const size_t size = static_cast<size_t>(stream->GetSize());
    const long compressed = compressToScratch(bytes, size);
    if (compressed >= 0) {
        if (beginValue(kTagStream, 2 + static_cast<size_t>(compressed))) {
            writeNumber(static_cast<uint64_t>(compressed), 2);
            writeBytes(g_compressBuff, static_cast<size_t>(compressed));
        }
        return;
    }
    if (size > kMaxMessageSize) {
        refuse(codecText("MsgCoder Err12--MsgCoder::PushStream,stream of %zu bytes over 65535", size));
        return;
    }
    // The receiver fails to decompress these and takes them as they are.
    if (!beginValue(kTagStream, 2 + size))
        return;
    writeNumber(size, 2);
    writeBytes(bytes, size);
    reportCodecError("MsgCoder Err1--MsgCoder::PushStream,CStreamBuff err!",
                     "MsgCoder Err1--MsgCoder::PushStream, CStreamBuff err!");
}

void MsgCoder::BeginList(int fieldCount, int count)
{
    if (_refused)
        return;
    if (count <= 0) {
        beginValue(kTagEmptyList, 0);
        return;
    }
    if (count > kMaxListCount || fieldCount < 0 || fieldCount > kMaxFieldCount) {
        refuse(codecText("MsgCoder Err11--MsgCoder::BeginList,%d rows of %d fields cannot be sent", count,
                         fieldCount));
        return;
    }
    if (!beginValue(kTagList, 3))
        return;
    writeNumber(static_cast<uint64_t>(count), 2);
    writeNumber(static_cast<uint64_t>(fieldCount), 1);
}

const char* MsgCoder::ToBinary(uint16_t protocol, uint8_t sequence, uint32_t& length)
{
    length = 0;
    if (_refused) {
        engine::log("MsgCoder::ToBinary protocol %d refused: its content cannot be sent", protocol);
        return nullptr;
    }
    _head.finish();
    const size_t tagBytes = static_cast<size_t>(_head.GetDataSize());
    const size_t total = kHeaderSize + tagBytes + _bodyLength;
    unsigned char* out = body() - tagBytes - kHeaderSize;
    storeBigEndian(out, total, 2);
    out[2] = sequence;
    storeBigEndian(out + 3, protocol, 2);
    std::memcpy(out + kHeaderSize, _head.FinishedBytes(), tagBytes);
    length = static_cast<uint32_t>(total);
    return reinterpret_cast<const char*>(out);
}

void MsgCoder::refuse(const std::string& text)
{
    _refused = true;
    reportCodecError(text);
}

bool MsgCoder::refuseLatePush()
{
    refuse("MsgCoder Err14--push after ToBinary without Reset");
    return false;
}

bool MsgCoder::refuseTooLong(size_t size)
{
    refuse(codecText("MsgCoder Err13--message of %zu bytes over 65535", size));
    return false;
}

void MsgCoder::refuseLongString(size_t size)
{
    refuse(codecText("MsgCoder Err10--MsgCoder::PushString,string of %zu bytes over 65535", size));
}
