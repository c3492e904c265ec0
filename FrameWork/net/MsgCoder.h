#pragma once
// The process-wide encoder of outgoing server messages, filled value by value.

#include "FrameWork/net/MsgHeadWriter.h"
#include "FrameWork/net/MsgTags.h"
#include "FrameWork/net/NetByteOrder.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

class CStreamBuff;

// Content that the format cannot express (a string or a message over 65535 bytes, a list count
// over 65535 or a field count over 255, a push after ToBinary) is refused: the error is reported,
// later pushes are ignored, and ToBinary gives no bytes until the next Reset, so a message with a
// wrong length or shifted values is never sent. The pushes are defined below, in the header, so
// that a message built value by value compiles to straight stores at the caller.
class MsgCoder {
public:
    static MsgCoder* GetInstance();
    // Deleted by the network manager when it is destroyed.
    static void DestroyInstance();

    void Reset();
    void PushInt(int64_t value);
    void PushString(const std::string& text);
    void PushStream(CStreamBuff* stream);
    // The rows (count) and their field count; the caller then pushes the elements.
    void BeginList(int fieldCount, int count);

    // Finishes the tag run (once) and lays the whole message out in the output area; returns it
    // and its length. Null with length 0 when the content was refused. The content stays, so it
    // can be laid out again.
    const char* ToBinary(uint16_t protocol, uint8_t sequence, uint32_t& length);
    bool IsRefused() const { return _refused; }

private:
    MsgCoder() = default;

    // Pushes the tag; false when the content is refused: earlier, now because the tag run is
    // finished, or now because valueBytes more would overflow the message.
    [[gnu::always_inline]] bool beginValue(uint8_t tag, size_t valueBytes);
    [[gnu::always_inline]] void writeNumber(uint64_t value, int width);
    [[gnu::always_inline]] void writeBytes(const void* bytes, size_t size);
    [[gnu::always_inline]] void pushNumber(uint8_t tag, uint64_t value, int width);
    void refuse(const std::string& text);
    // Kept out of the push path.
    [[gnu::cold, gnu::noinline]] bool refuseLatePush();
    [[gnu::cold, gnu::noinline]] bool refuseTooLong(size_t size);
    [[gnu::cold, gnu::noinline]] void refuseLongString(size_t size);

    unsigned char* body() { return reinterpret_cast<unsigned char*>(_output.data()) + kBodyOffset; }

    // The value bytes go straight to their place in the output area, after room for the longest
    // possible tag run; ToBinary puts the header and the tags right before them, so the values
    // are never copied. Bounded by the longest message, so encoding allocates nothing.
    static constexpr size_t kBodyOffset = msgwire::kMaxMessageSize;

    MsgHeadWriter _head;
    size_t _bodyLength = 0;
    bool _refused = false;
    std::array<char, kBodyOffset + msgwire::kMaxMessageSize + sizeof(uint64_t)> _output;
};

inline bool MsgCoder::beginValue(uint8_t tag, size_t valueBytes)
{
    if (_refused) [[unlikely]]
        return false;
    if (_head.IsFinished()) [[unlikely]]
        return refuseLatePush();
    _head.Push(tag);
    const size_t size = msgwire::kHeaderSize + static_cast<size_t>(_head.GetFinishedSize()) + _bodyLength + valueBytes;
    if (size > msgwire::kMaxMessageSize) [[unlikely]]
        return refuseTooLong(size);
    return true;
}

inline void MsgCoder::writeNumber(uint64_t value, int width)
{
    // One 8-byte store puts the low `width` bytes first, most significant first; the bytes after
    // them are scratch that the next value overwrites (the area has room for them at its end).
    const uint64_t bigEndian = hl64ton(value << (64 - 8 * width));
    std::memcpy(body() + _bodyLength, &bigEndian, sizeof bigEndian);
    _bodyLength += static_cast<size_t>(width);
}

inline void MsgCoder::writeBytes(const void* bytes, size_t size)
{
    std::memcpy(body() + _bodyLength, bytes, size);
    _bodyLength += size;
}

inline void MsgCoder::pushNumber(uint8_t tag, uint64_t value, int width)
{
    if (beginValue(tag, static_cast<size_t>(width)))
        writeNumber(value, width);
}

[[gnu::always_inline]] inline void MsgCoder::PushInt(int64_t value)
{
    using namespace msgwire;
    const uint64_t v = static_cast<uint64_t>(value);
    if (value == 0)
        beginValue(kTagZero, 0);
    else if (value >= (int64_t{1} << 32))
        pushNumber(kTagInt48, v, 6); // the top 16 bits have no room on the wire
    else if (value < 0 || value <= 0xFF)
        pushNumber(kTagInt8, v, 1); // a negative value goes as its lowest byte
    else if (value <= 0xFFFF)
        pushNumber(kTagInt16, v, 2);
    else if (value <= 0xFFFFFF)
        pushNumber(kTagInt24, v, 3);
    else
        pushNumber(kTagInt32, v, 4);
}

[[gnu::always_inline]] inline void MsgCoder::PushString(const std::string& text)
{
    using namespace msgwire;
    if (_refused)
        return;
    const size_t size = text.size();
    if (size > kMaxStringSize) [[unlikely]] {
        refuseLongString(size);
        return;
    }
    if (size == 0) {
        beginValue(kTagEmptyString, 0);
        return;
    }
    const int width = size <= 0xFF ? 1 : 2;
    if (!beginValue(width == 1 ? kTagString8 : kTagString16, static_cast<size_t>(width) + size))
        return;
    writeNumber(size, width);
    writeBytes(text.data(), size);
}
