#pragma once
// One received server message, decoded into value nodes that the scripts pop in order.

#include "FrameWork/net/CStreamBuff.h"
#include "FrameWork/net/CStringBuff.h"
#include "engine/base/Ref.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One decoded value.
struct client_msg_node {
    enum Kind : int32_t { kInteger = 0, kString = 1, kList = 2, kStream = 3, kEnd = 255 };

    int32_t kind = kEnd;
    uint64_t value = 0;                 // kInteger
    CStringBuff text;                   // kString
    uint16_t fieldCount = 0;            // kList
    uint16_t elementCount = 0;          // kList
    engine::RefPtr<CStreamBuff> stream; // kStream, still compressed
};

// Type mismatches and pops past the end report an error text and return 0, "" or null, so a
// script can read a shortened or changed message without failing. A decoder lives as long as any
// engine object (the pump's are autoreleased, so they last to the end of their frame), but its
// memory and its node storage are kept for the decoders that follow, as is its storage between
// two Decodes: once warm, receiving messages allocates nothing.
class MsgDecoder : public engine::Ref {
public:
    MsgDecoder();
    ~MsgDecoder() override;
    static void* operator new(size_t size);
    static void operator delete(void* memory, size_t size);
    // A new decoder in the autorelease pool.
    static MsgDecoder* create();

    // Decodes the message at the start of the size bytes (its own length field says how many
    // belong to it); never reads beyond size. A decoder that held a message starts afresh. False
    // for a malformed message: too short for its header, a length field below 5 (no values), or
    // fewer bytes than its length field (the values that are there are read).
    bool Decode(const char* message, size_t size);
    bool Decode(const std::string& message) { return Decode(message.data(), message.size()); }

    int64_t PopInt()
    {
        if (const client_msg_node* node = nodeOfKind(client_msg_node::kInteger)) [[likely]]
            return static_cast<int64_t>(node->value);
        return popIntOtherwise();
    }
    std::string PopString();
    // PopString without the copy: the text stays valid until the next Decode.
    std::string_view PopStringView()
    {
        // Up to the first zero byte, as scripts receive it.
        if (const client_msg_node* node = nodeOfKind(client_msg_node::kString)) [[likely]]
            return std::string_view(node->text.GetData());
        return popStringOtherwise();
    }
    // A new stream in the autorelease pool, decompressed.
    CStreamBuff* PopStream();
    // The element count in the high 16 bits, the field count in the low 16 bits.
    uint32_t PopArray();
    int PopArrayLength();
    // PopArray as the scripts have it: the same checks and move, no result (they read the count
    // with PopArrayLength).
    void SkipArray() { PopArray(); }

    int GetProtocal() const { return _protocol; }
    int GetNetIndex() const { return _netIndex; }
    // Back to the first value, so the message can be read again.
    void Reset() { _position = 0; }

    // Decoded values, the end node included.
    size_t GetNodeCount() const { return _nodeCount; }

private:
    // The node at the position when it is of the kind, taken; otherwise null and nothing moves.
    const client_msg_node* nodeOfKind(int32_t kind)
    {
        const auto at = static_cast<size_t>(_position);
        if (_position < 0 || at >= _nodeCount || _nodes[at].kind != kind)
            return nullptr;
        ++_position;
        return &_nodes[at];
    }
    // The pops' errors: past the end, or another kind.
    int64_t popIntOtherwise();
    std::string_view popStringOtherwise();
    // The node at the position, or null (with the "lost" error reported) past the last one.
    const client_msg_node* current(const char* lostFormat);
    void reportAtPosition(const char* format);
    void readNodes(const unsigned char* values, const unsigned char* end);
    // Room for count nodes, kept from earlier messages where there are enough.
    void prepareNodes(size_t count);

    // The first _nodeCount are this message's; the others wait, emptied, for a longer one.
    std::vector<client_msg_node> _nodes;
    size_t _nodeCount = 0;
    uint16_t _protocol = 0;
    uint8_t _netIndex = 0;
    int32_t _position = 0;
};
