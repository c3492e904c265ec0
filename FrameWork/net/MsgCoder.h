#pragma once
// The process-wide encoder of outgoing server messages, filled value by value.

#include "FrameWork/net/MsgHeadWriter.h"
#include "FrameWork/net/MsgTags.h"

#include <array>
#include <cstdint>
#include <string>

class CStreamBuff;

// Content that the format cannot express (a string or a message over 65535 bytes, a list count
// over 65535 or a field count over 255, a push after ToBinary) is refused: the error is reported,
// later pushes are ignored, and ToBinary gives no bytes until the next Reset, so a message with a
// wrong length or shifted values is never sent.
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
    bool beginValue(uint8_t tag, size_t valueBytes);
    void writeNumber(uint64_t value, int width);
    void writeBytes(const void* bytes, size_t size);
    void pushNumber(uint8_t tag, uint64_t value, int width);
    void refuse(const std::string& text);
    // Kept out of the push path.
    [[gnu::cold, gnu::noinline]] bool refuseLatePush();
    [[gnu::cold, gnu::noinline]] bool refuseTooLong(size_t size);

    unsigned char* body() { return reinterpret_cast<unsigned char*>(_output.data()) + kBodyOffset; }

    // The value bytes go straight to their place in the output area, after room for the longest
    // possible tag run; ToBinary puts the header and the tags right before them, so the values
    // are never copied. Bounded by the longest message, so encoding allocates nothing.
    static constexpr size_t kBodyOffset = msgwire::kMaxMessageSize;

    MsgHeadWriter _head;
    size_t _bodyLength = 0;
    bool _refused = false;
    std::array<char, kBodyOffset + msgwire::kMaxMessageSize> _output;
};
