#include "FrameWork/net/MsgCoder.h"

#include "FrameWork/net/CStreamBuff.h"
#include "FrameWork/net/CodecError.h"
#include "FrameWork/net/CompressBuff.h"
#include "FrameWork/net/NetByteOrder.h"
#include "engine/base/Log.h"

#include <cstring>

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
    _body = CDataWriteBuff();
    _refused = false;
}

void MsgCoder::PushInt(int64_t value)
{
    if (!acceptsPush())
        return;
    const uint64_t v = static_cast<uint64_t>(value);
    if (value == 0)
        _head.Push(kTagZero);
    else if (value >= (int64_t{1} << 32))
        writeValue(kTagInt48, v, 6); // the top 16 bits have no room on the wire
    else if (value < 0 || value <= 0xFF)
        writeValue(kTagInt8, v, 1); // a negative value goes as its lowest byte
    else if (value <= 0xFFFF)
        writeValue(kTagInt16, v, 2);
    else if (value <= 0xFFFFFF)
        writeValue(kTagInt24, v, 3);
    else
        writeValue(kTagInt32, v, 4);
    refuseIfTooLong();
}

void MsgCoder::PushString(const std::string& text)
{
    if (!acceptsPush())
        return;
    if (text.size() > kMaxStringSize) {
        refuse(codecText("MsgCoder Err10--MsgCoder::PushString,string of %zu bytes over 65535", text.size()));
        return;
    }
    if (text.empty())
        _head.Push(kTagEmptyString);
    else if (text.size() <= 0xFF)
        writeValue(kTagString8, text.size(), 1);
    else
        writeValue(kTagString16, text.size(), 2);
    writeBytes(text.data(), text.size());
    refuseIfTooLong();
}

void MsgCoder::PushStream(CStreamBuff* stream)
{
    if (!acceptsPush())
        return;
    if (!stream) {
        refuse("MsgCoder Err12--MsgCoder::PushStream,no stream");
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(stream->GetBuff());
    const size_t size = static_cast<size_t>(stream->GetSize());
    const long compressed = compressToScratch(bytes, size);
    if (compressed >= 0) {
        writeValue(kTagStream, static_cast<uint64_t>(compressed), 2);
        writeBytes(g_compressBuff, static_cast<size_t>(compressed));
    } else if (size > kMaxMessageSize) {
        refuse(codecText("MsgCoder Err12--MsgCoder::PushStream,stream of %zu bytes over 65535", size));
        return;
    } else {
        // The receiver fails to decompress these and takes them as they are.
        writeValue(kTagStream, size, 2);
        writeBytes(bytes, size);
        reportCodecError("MsgCoder Err1--MsgCoder::PushStream,CStreamBuff err!",
                         "MsgCoder Err1--MsgCoder::PushStream, CStreamBuff err!");
    }
    refuseIfTooLong();
}

void MsgCoder::BeginList(int fieldCount, int count)
{
    if (!acceptsPush())
        return;
    if (count <= 0) {
        _head.Push(kTagEmptyList);
        refuseIfTooLong();
        return;
    }
    if (count > kMaxListCount || fieldCount < 0 || fieldCount > kMaxFieldCount) {
        refuse(codecText("MsgCoder Err11--MsgCoder::BeginList,%d rows of %d fields cannot be sent", count,
                         fieldCount));
        return;
    }
    writeValue(kTagList, static_cast<uint64_t>(count), 2);
    const unsigned char fields = static_cast<unsigned char>(fieldCount);
    writeBytes(&fields, 1);
    refuseIfTooLong();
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
    const size_t bodyBytes = static_cast<size_t>(_body.GetLength());
    const size_t total = kHeaderSize + tagBytes + bodyBytes;
    auto* out = reinterpret_cast<unsigned char*>(_output.data());
    storeBigEndian(out, total, 2);
    out[2] = sequence;
    storeBigEndian(out + 3, protocol, 2);
    std::memcpy(out + kHeaderSize, _head.FinishedBytes(), tagBytes);
    if (bodyBytes > 0)
        std::memcpy(out + kHeaderSize + tagBytes, _body.GetData(), bodyBytes);
    length = static_cast<uint32_t>(total);
    return _output.data();
}

bool MsgCoder::acceptsPush()
{
    if (_refused)
        return false;
    if (_head.IsFinished()) {
        refuse("MsgCoder Err14--push after ToBinary without Reset");
        return false;
    }
    return true;
}

void MsgCoder::writeValue(uint8_t tag, uint64_t value, int width)
{
    _head.Push(tag);
    unsigned char bytes[8];
    storeBigEndian(bytes, value, width);
    writeBytes(bytes, static_cast<size_t>(width));
}

void MsgCoder::writeBytes(const void* bytes, size_t size)
{
    _body.Write(bytes, 1, static_cast<unsigned>(size));
}

size_t MsgCoder::messageSize() const
{
    return kHeaderSize + static_cast<size_t>(_head.GetFinishedSize()) + static_cast<size_t>(_body.GetLength());
}

void MsgCoder::refuseIfTooLong()
{
    if (messageSize() > kMaxMessageSize)
        refuse(codecText("MsgCoder Err13--message of %zu bytes over 65535", messageSize()));
}

void MsgCoder::refuse(const std::string& text)
{
    _refused = true;
    reportCodecError(text);
}
