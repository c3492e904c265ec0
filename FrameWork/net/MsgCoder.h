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

    // A value is written in three steps: the room check, the value bytes, then the bookkeeping
    // (commitValue), which comes last so that it works on what the compiler already holds.
    [[gnu::always_inline]] bool hasRoom(size_t valueBytes)
    {
        return static_cast<ptrdiff_t>(_bodyLength + valueBytes) <= _bodyLimit || fitsExactly(valueBytes);
    }
    [[gnu::always_inline]] void commitValue(uint8_t tag, size_t valueBytes)
    {
        _bodyLength += valueBytes;
        if (_head.append(tag)) [[unlikely]]
            _bodyLimit -= MsgHeadWriter::kTagsPerWord / 2;
    }
    unsigned char* bodyEnd() { return reinterpret_cast<unsigned char*>(_output.data()) + kBodyOffset + _bodyLength; }
    [[gnu::always_inline]] static void storeNumber(unsigned char* at, uint64_t value, int width);
    [[gnu::always_inline]] void pushEmpty(uint8_t tag);
    [[gnu::always_inline]] void pushNumber(uint8_t tag, uint64_t value, int width);
    // A stream's length and bytes; false when refused.
    bool writeStream(const unsigned char* bytes, size_t size);
    void refuse(const std::string& text);
    // Kept out of the push path: whether a value that missed the quick check still fits, or why
    // not (refused before, the run finished, the message full), which refuses the content.
    [[gnu::cold, gnu::noinline]] bool fitsExactly(size_t valueBytes);
    [[gnu::cold, gnu::noinline]] void refuseLongString(size_t size);

    // The value bytes go straight to their place in the output area, after room for the longest
    // possible tag run; ToBinary puts the header and the tags right before them, so the values
    // are never copied. Bounded by the longest message, so encoding allocates nothing.
    static constexpr size_t kBodyOffset = msgwire::kMaxMessageSize;
    static constexpr size_t kShortString = 16;

    // The quick check keeps the value bytes within a limit that leaves room for the longest tag
    // run the current tag word can finish into (the words packed so far, a full word more and
    // its end tag), so a value that passes it always fits; near the limit the exact count decides.
    // Closed (below any length) while the content is refused or the tag run is finished.
    static constexpr ptrdiff_t kOpenLimit = static_cast<ptrdiff_t>(msgwire::kMaxMessageSize - msgwire::kHeaderSize) -
                                            (MsgHeadWriter::kTagsPerWord + 2) / 2;
    static constexpr ptrdiff_t kClosedLimit = -1;

    MsgHeadWriter _head;
    size_t _bodyLength = 0;
    ptrdiff_t _bodyLimit = kOpenLimit;
    bool _refused = false;
    std::array<char, kBodyOffset + msgwire::kMaxMessageSize + kShortString> _output;
};

inline void MsgCoder::storeNumber(unsigned char* at, uint64_t value, int width)
{
    // One 8-byte store puts the low `width` bytes first, most significant first; the bytes after
    // them are scratch that the next value overwrites (the area has room for them at its end).
    const uint64_t bigEndian = hl64ton(value << (64 - 8 * width));
    std::memcpy(at, &bigEndian, sizeof bigEndian);
}

inline void MsgCoder::pushEmpty(uint8_t tag)
{
    if (hasRoom(0)) [[likely]]
        commitValue(tag, 0);
}

inline void MsgCoder::pushNumber(uint8_t tag, uint64_t value, int width)
{
    const auto size = static_cast<size_t>(width);
    if (!hasRoom(size)) [[unlikely]]
        return;
    storeNumber(bodyEnd(), value, width);
    commitValue(tag, size);
}

[[gnu::always_inline]] inline void MsgCoder::PushInt(int64_t value)
{
    using namespace msgwire;
    const uint64_t v = static_cast<uint64_t>(value);
    if (value == 0)
        pushEmpty(kTagZero);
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
    const size_t size = text.size();
    if (size > kMaxStringSize) [[unlikely]] {
        refuseLongString(size);
        return;
    }
    if (size == 0) {
        pushEmpty(kTagEmptyString);
        return;
    }
    const int width = size <= 0xFF ? 1 : 2;
    const uint8_t tag = width == 1 ? kTagString8 : kTagString16;
    const size_t valueBytes = static_cast<size_t>(width) + size;
    if (!hasRoom(valueBytes)) [[unlikely]]
        return;
    unsigned char* at = bodyEnd();
    storeNumber(at, size, width);
    // A string's buffer holds its capacity plus the terminating zero; when that covers
    // kShortString bytes (always, for strings kept inside the string object), a short string goes
    // as one fixed-size copy. The bytes past its end are scratch, like those of storeNumber.
    if (size < kShortString && text.capacity() + 1 >= kShortString)
        std::memcpy(at + width, text.data(), kShortString);
    else
        std::memcpy(at + width, text.data(), size);
    commitValue(tag, valueBytes);
}
