#include "FrameWork/net/MsgDecoder.h"

#include "FrameWork/net/CodecError.h"
#include "FrameWork/net/CompressBuff.h"
#include "FrameWork/net/MsgTags.h"
#include "FrameWork/net/NetByteOrder.h"
#include "engine/base/Log.h"

#include <mutex>

using namespace msgwire;

namespace {

// Storage a node keeps across messages for its string or stream: larger values are allocated per
// message, so a decoder kept for reuse never holds much.
constexpr size_t kKeptValueBytes = 1024;
// Nodes kept across messages; a longer message's nodes are given back with the next shorter one.
constexpr size_t kKeptNodes = 256;

// A bounded cursor over the value bytes: a read that does not fit consumes nothing.
struct ValueCursor {
    const unsigned char* at;
    const unsigned char* end;

    size_t remaining() const { return static_cast<size_t>(end - at); }
    // A big-endian unsigned value of width bytes; 0 when fewer bytes remain.
    uint64_t number(int width)
    {
        if (remaining() < static_cast<size_t>(width))
            return 0;
        const uint64_t value = loadBigEndian(at, width);
        at += width;
        return value;
    }
    // Size bytes at the cursor, or null when fewer remain.
    const unsigned char* take(size_t size)
    {
        if (size > remaining())
            return nullptr;
        const unsigned char* bytes = at;
        at += size;
        return bytes;
    }
};

// The packed tags at the start of the value bytes, up to and including the first end tag.
struct TagRun {
    const unsigned char* bytes = nullptr;
    size_t count = 0;
    bool ended = false;

    uint8_t at(size_t i) const { return i % 2 ? bytes[i / 2] & 0x0F : bytes[i / 2] >> 4; }
};

// Leaves the cursor at the first value byte, right after the last tag byte.
TagRun readTagRun(ValueCursor& cursor, int protocol)
{
    TagRun run;
    run.bytes = cursor.at;
    while (!run.ended && cursor.at < cursor.end) {
        const unsigned char byte = *cursor.at++;
        if (byte >> 4 == kTagEnd) {
            run.count += 1;
            run.ended = true;
        } else {
            run.count += 2;
            run.ended = (byte & 0x0F) == kTagEnd;
        }
    }
    if (!run.ended)
        engine::log("MsgDecoder error: [%d]protocal tags run to the end of the message", protocol);
    return run;
}

int integerWidth(uint8_t tag)
{
    switch (tag) {
    case kTagInt8: return 1;
    case kTagInt16: return 2;
    case kTagInt24: return 3;
    case kTagInt32: return 4;
    case kTagInt48: return 6;
    default: return 0;
    }
}

void emptyNode(client_msg_node& node)
{
    node.kind = client_msg_node::kEnd;
    node.value = 0;
    node.text.clear(kKeptValueBytes);
    node.fieldCount = 0;
    node.elementCount = 0;
}

// The node's own stream, empty; it is never handed out (pops return copies), so it is reused.
CStreamBuff& ownStream(client_msg_node& node)
{
    if (!node.stream || node.stream->getReferenceCount() > 1) {
        node.stream = new CStreamBuff();
        node.stream->release(); // the node's RefPtr holds the one reference
    }
    node.stream->Clear(kKeptValueBytes);
    return *node.stream;
}

// Fills a node, whatever an earlier message left in it, from its tag.
void fillNode(client_msg_node& node, uint8_t tag, ValueCursor& cursor)
{
    emptyNode(node);
    switch (tag) {
    case kTagEmptyString:
        node.kind = client_msg_node::kString;
        return;
    case kTagString8:
    case kTagString16: {
        node.kind = client_msg_node::kString;
        const size_t size = cursor.number(tag == kTagString8 ? 1 : 2);
        if (const unsigned char* bytes = cursor.take(size))
            node.text.assign(reinterpret_cast<const char*>(bytes), size);
        return;
    }
    case kTagEmptyList:
        node.kind = client_msg_node::kList;
        return;
    case kTagList:
        node.kind = client_msg_node::kList;
        node.elementCount = static_cast<uint16_t>(cursor.number(2));
        node.fieldCount = static_cast<uint16_t>(cursor.number(1));
        return;
    case kTagStream: {
        node.kind = client_msg_node::kStream;
        const size_t size = cursor.number(2);
        CStreamBuff& stream = ownStream(node);
        if (const unsigned char* bytes = cursor.take(size))
            stream.AssignBytes(bytes, size);
        return;
    }
    case kTagEnd:
        return;
    default:
        // Integers; the unused tags 8, 9 and 14 read as 0 without value bytes.
        node.kind = client_msg_node::kInteger;
        if (const int width = integerWidth(tag))
            node.value = cursor.number(width);
        return;
    }
}

// Decoders come and go with every received message; the memory and node storage of those that
// went serve the next ones. Decoders live on the main thread, the lock only keeps this safe.
class DecoderRecycler {
public:
    static DecoderRecycler& get()
    {
        // Never destroyed: decoders may still go after static destruction began.
        static DecoderRecycler* recycler = new DecoderRecycler();
        return *recycler;
    }

    void* takeMemory()
    {
        std::lock_guard lock(_mutex);
        if (_memory.empty())
            return nullptr;
        void* memory = _memory.back();
        _memory.pop_back();
        return memory;
    }
    bool keepMemory(void* memory)
    {
        std::lock_guard lock(_mutex);
        if (_memory.size() >= kKeptDecoders)
            return false;
        _memory.push_back(memory);
        return true;
    }
    std::vector<client_msg_node> takeNodes()
    {
        std::lock_guard lock(_mutex);
        if (_nodeLists.empty())
            return {};
        KeptNodes last = std::move(_nodeLists.back());
        _nodeLists.pop_back();
        _keptBytes -= last.bytes;
        return std::move(last.nodes);
    }
    void keepNodes(std::vector<client_msg_node>&& nodes)
    {
        if (nodes.capacity() == 0 || nodes.size() > kKeptNodes)
            return;
        const size_t bytes = bytesHeld(nodes);
        std::lock_guard lock(_mutex);
        if (_nodeLists.size() >= kKeptDecoders || _keptBytes + bytes > kKeptBytes)
            return;
        _keptBytes += bytes;
        _nodeLists.push_back({std::move(nodes), bytes});
    }

private:
    struct KeptNodes {
        std::vector<client_msg_node> nodes;
        size_t bytes = 0;
    };

    // As many as one frame may dispatch (and the scripts hold), within a memory budget. Under the
    // address sanitizer none are kept, so that a decoder used after its deletion is still caught.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr size_t kKeptDecoders = 0;
#else
    static constexpr size_t kKeptDecoders = 256;
#endif
    static constexpr size_t kKeptBytes = 4u << 20;

    static size_t bytesHeld(const std::vector<client_msg_node>& nodes)
    {
        size_t bytes = nodes.capacity() * sizeof(client_msg_node);
        for (const client_msg_node& node : nodes)
            bytes += node.text.capacity() + (node.stream ? node.stream->capacity() : 0);
        return bytes;
    }

    DecoderRecycler()
    {
        _memory.reserve(kKeptDecoders);
        _nodeLists.reserve(kKeptDecoders);
    }

    std::mutex _mutex;
    std::vector<void*> _memory;
    std::vector<KeptNodes> _nodeLists;
    size_t _keptBytes = 0;
};

} // namespace

void* MsgDecoder::operator new(size_t size)
{
    if (size == sizeof(MsgDecoder)) {
        if (void* memory = DecoderRecycler::get().takeMemory())
            return memory;
    }
    return ::operator new(size);
}

void MsgDecoder::operator delete(void* memory, size_t size)
{
    if (!memory || (size == sizeof(MsgDecoder) && DecoderRecycler::get().keepMemory(memory)))
        return;
    ::operator delete(memory);
}

MsgDecoder::MsgDecoder() : _nodes(DecoderRecycler::get().takeNodes()) {}

MsgDecoder::~MsgDecoder() { DecoderRecycler::get().keepNodes(std::move(_nodes)); }

MsgDecoder* MsgDecoder::create()
{
    auto* decoder = new MsgDecoder();
    decoder->autorelease();
    return decoder;
}

bool MsgDecoder::Decode(const char* message, size_t size)
{
    _nodeCount = 0;
    _position = 0;
    _protocol = 0;
    _netIndex = 0;
    if (!message || size < kHeaderSize) {
        engine::log("MsgDecoder error: a message of %zu bytes has no header", message ? size : 0);
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(message);
    size_t length = loadBigEndian(bytes, 2);
    _netIndex = bytes[2];
    _protocol = static_cast<uint16_t>(loadBigEndian(bytes + 3, 2));
    if (length < kHeaderSize) {
        engine::log("MsgDecoder error: [%d]protocal length %zu below 5", _protocol, length);
        return false;
    }
    const bool whole = length <= size;
    if (!whole) {
        engine::log("MsgDecoder error: [%d]protocal has %zu of its %zu bytes", _protocol, size, length);
        length = size;
    }
    readNodes(bytes + kHeaderSize, bytes + length);
    return whole;
}

void MsgDecoder::prepareNodes(size_t count)
{
    if (_nodes.size() > kKeptNodes && count <= kKeptNodes) {
        _nodes.resize(count);
        _nodes.shrink_to_fit();
    } else if (_nodes.size() < count) {
        _nodes.resize(count);
    }
    _nodeCount = count;
}

void MsgDecoder::readNodes(const unsigned char* values, const unsigned char* end)
{
    ValueCursor cursor{values, end};
    const TagRun tags = readTagRun(cursor, _protocol);
    // Every element of a list carries its own tag right after the list's, depth-first, so the
    // nodes come out in tag order and a list needs no nesting here. A run without its end tag
    // still ends in an end node (an emptied node is one).
    prepareNodes(tags.count + (tags.ended ? 0 : 1));
    for (size_t i = 0; i < tags.count; ++i)
        fillNode(_nodes[i], tags.at(i), cursor);
    if (!tags.ended)
        emptyNode(_nodes[tags.count]);
}

void MsgDecoder::reportAtPosition(const char* format)
{
    reportCodecError(codecText(format, _protocol, _position + 1));
}

const client_msg_node* MsgDecoder::current(const char* lostFormat)
{
    if (_position >= 0 && static_cast<size_t>(_position) < _nodeCount)
        return &_nodes[static_cast<size_t>(_position)];
    reportAtPosition(lostFormat);
    return nullptr;
}

int64_t MsgDecoder::popIntOtherwise()
{
    if (current("MsgCoder Err2--[%d]protocal lost in %d pos")) {
        reportAtPosition("MsgCoder Err3--[%d]protocal not int at %d pos");
        ++_position;
    }
    return 0;
}

std::string MsgDecoder::PopString() { return std::string(PopStringView()); }

std::string_view MsgDecoder::popStringOtherwise()
{
    if (current("MsgCoder Err4--[%d]protocal lost in %d pos")) {
        reportAtPosition("MsgCoder Err5--[%d]protocal not string at %d pos");
        ++_position;
    }
    return {};
}

CStreamBuff* MsgDecoder::PopStream()
{
    const client_msg_node* node = current("MsgCoder Err6--[%d]protocal lost in %d pos");
    if (!node) {
        const unsigned char zero = 0;
        return CStreamBuff::createWithBytes(&zero, 1);
    }
    if (node->kind != client_msg_node::kStream) {
        reportAtPosition("MsgCoder Err8--[%d]protocal not stream at %d pos");
        ++_position;
        return nullptr;
    }
    ++_position;
    const CStreamBuff& stored = *node->stream;
    const long plain = uncompressToScratch(reinterpret_cast<const unsigned char*>(stored.GetBuff()),
                                           static_cast<size_t>(stored.GetSize()));
    if (plain < 0) {
        reportCodecError("MsgCoder Err7--stream unzip failed");
        return CStreamBuff::createWithBytes(stored.GetBuff(), static_cast<size_t>(stored.GetSize()));
    }
    return CStreamBuff::createWithBytes(g_compressBuff, static_cast<size_t>(plain));
}

uint32_t MsgDecoder::PopArray()
{
    const client_msg_node* node = current("MsgCoder Err9--[%d]protocal lost in %d pos");
    if (!node)
        return 0;
    if (node->kind != client_msg_node::kList) {
        reportAtPosition("MsgCoder Err8--[%d]protocal not array at %d pos");
        ++_position;
        return 0;
    }
    ++_position;
    return uint32_t{node->elementCount} << 16 | node->fieldCount;
}

int MsgDecoder::PopArrayLength() { return static_cast<int>(PopArray() >> 16); }
