#include "FrameWork/net/MsgDecoder.h"

#include "FrameWork/FW_Util/DataReadBuff.h"
#include "FrameWork/net/CodecError.h"
#include "FrameWork/net/CompressBuff.h"
#include "FrameWork/net/MsgTags.h"
#include "FrameWork/net/NetByteOrder.h"
#include "engine/base/Log.h"

using namespace msgwire;

namespace {

// A big-endian unsigned value of width bytes; 0 (nothing consumed) when fewer bytes remain.
uint64_t readUnsigned(CDataReadBuff& reader, int width)
{
    unsigned char bytes[8];
    if (!reader.Read(bytes, static_cast<unsigned>(width), 1))
        return 0;
    return loadBigEndian(bytes, width);
}

// Size bytes at the cursor, or none (nothing consumed) when fewer remain.
bool takeBytes(CDataReadBuff& reader, size_t size, const unsigned char*& bytes)
{
    if (size > reader.GetRemainSize())
        return false;
    bytes = reader.GetRemainPtr();
    reader.Seek(static_cast<long>(size), 1);
    return true;
}

// The packed tags at the start of the value bytes, up to and including the first end tag.
struct TagRun {
    const unsigned char* bytes = nullptr;
    size_t count = 0;
    bool ended = false;

    uint8_t at(size_t i) const { return i % 2 ? bytes[i / 2] & 0x0F : bytes[i / 2] >> 4; }
};

// Leaves the reader at the first value byte, right after the last tag byte.
TagRun readTagRun(CDataReadBuff& reader, int protocol)
{
    TagRun run;
    run.bytes = reader.GetRemainPtr();
    unsigned char byte = 0;
    while (!run.ended && reader.Read(&byte, 1, 1)) {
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

void fillNode(client_msg_node& node, uint8_t tag, CDataReadBuff& reader)
{
    const unsigned char* bytes = nullptr;
    switch (tag) {
    case kTagEmptyString:
        node.kind = client_msg_node::kString;
        return;
    case kTagString8:
    case kTagString16: {
        node.kind = client_msg_node::kString;
        const size_t size = readUnsigned(reader, tag == kTagString8 ? 1 : 2);
        if (takeBytes(reader, size, bytes))
            node.text = CStringBuff(reinterpret_cast<const char*>(bytes), size);
        return;
    }
    case kTagEmptyList:
        node.kind = client_msg_node::kList;
        return;
    case kTagList:
        node.kind = client_msg_node::kList;
        node.elementCount = static_cast<uint16_t>(readUnsigned(reader, 2));
        node.fieldCount = static_cast<uint16_t>(readUnsigned(reader, 1));
        return;
    case kTagStream: {
        node.kind = client_msg_node::kStream;
        const size_t size = readUnsigned(reader, 2);
        node.stream = new CStreamBuff();
        node.stream->release(); // the node's RefPtr holds the one reference
        if (takeBytes(reader, size, bytes))
            node.stream->AssignBytes(bytes, size);
        return;
    }
    case kTagEnd:
        node.kind = client_msg_node::kEnd;
        return;
    default:
        // Integers; the unused tags 8, 9 and 14 read as 0 without value bytes.
        node.kind = client_msg_node::kInteger;
        if (const int width = integerWidth(tag))
            node.value = readUnsigned(reader, width);
        return;
    }
}

} // namespace

MsgDecoder* MsgDecoder::create()
{
    auto* decoder = new MsgDecoder();
    decoder->autorelease();
    return decoder;
}

bool MsgDecoder::Decode(const char* message, size_t size)
{
    _nodes.clear();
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
    CDataReadBuff reader(bytes + kHeaderSize, static_cast<unsigned>(length - kHeaderSize));
    readNodes(reader);
    return whole;
}

void MsgDecoder::readNodes(CDataReadBuff& reader)
{
    const TagRun tags = readTagRun(reader, _protocol);
    // Every element of a list carries its own tag right after the list's, depth-first, so the
    // nodes come out in tag order and a list needs no nesting here. A run without its end tag
    // still ends in an end node (a fresh node is one).
    _nodes.resize(tags.count + (tags.ended ? 0 : 1));
    for (size_t i = 0; i < tags.count; ++i)
        fillNode(_nodes[i], tags.at(i), reader);
}

void MsgDecoder::reportAtPosition(const char* format)
{
    reportCodecError(codecText(format, _protocol, _position + 1));
}

const client_msg_node* MsgDecoder::current(const char* lostFormat)
{
    if (_position >= 0 && static_cast<size_t>(_position) < _nodes.size())
        return &_nodes[static_cast<size_t>(_position)];
    reportAtPosition(lostFormat);
    return nullptr;
}

int64_t MsgDecoder::PopInt()
{
    const client_msg_node* node = current("MsgCoder Err2--[%d]protocal lost in %d pos");
    if (!node)
        return 0;
    if (node->kind != client_msg_node::kInteger) {
        reportAtPosition("MsgCoder Err3--[%d]protocal not int at %d pos");
        ++_position;
        return 0;
    }
    ++_position;
    return static_cast<int64_t>(node->value);
}

std::string MsgDecoder::PopString()
{
    const client_msg_node* node = current("MsgCoder Err4--[%d]protocal lost in %d pos");
    if (!node)
        return {};
    if (node->kind != client_msg_node::kString) {
        reportAtPosition("MsgCoder Err5--[%d]protocal not string at %d pos");
        ++_position;
        return {};
    }
    ++_position;
    return node->text.GetData(); // up to the first zero byte, as scripts receive it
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
