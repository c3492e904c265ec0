/*
 * Builds one message at a time: tags collect in a separate run while value bytes go straight into
 * the output area, and ToBinary puts header and tags in front of them. The order is Reset, pushes,
 * ToBinary; the returned pointer leads into that shared area, so the next message overwrites it.
 */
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
    _bodyLimit = kOpenLimit;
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
        writeStream(g_compressBuff, static_cast<size_t>(compressed));
        return;
    }
    // Incompressible data grows slightly under zlib, so a stream just below the limit can miss the
    // scratch buffer and still fit as plain bytes.
    if (size > kMaxMessageSize) {
        refuse(codecText("MsgCoder Err12--MsgCoder::PushStream,stream of %zu bytes over 65535", size));
        return;
    }
    // The receiver fails to decompress these and takes them as they are.
    if (!writeStream(bytes, size))
        return;
    reportCodecError("MsgCoder Err1--MsgCoder::PushStream,CStreamBuff err!",
                     "MsgCoder Err1--MsgCoder::PushStream, CStreamBuff err!");
}

void MsgCoder::BeginList(int fieldCount, int count)
{
    if (_refused)
        return;
    if (count <= 0) {
        pushEmpty(kTagEmptyList);
        return;
    }
    if (count > kMaxListCount || fieldCount < 0 || fieldCount > kMaxFieldCount) {
        refuse(codecText("MsgCoder Err11--MsgCoder::BeginList,%d rows of %d fields cannot be sent", count,
                         fieldCount));
        return;
    }
    if (!hasRoom(3))
        return;
    // The row count takes two bytes and the field count one: 2 rows of 3 fields become 00 02 03.
    storeNumber(bodyEnd(), static_cast<uint64_t>(count) << 8 | static_cast<uint64_t>(fieldCount), 3);
    commitValue(kTagList, 3);
}

bool MsgCoder::writeStream(const unsigned char* bytes, size_t size)
{
    const size_t valueBytes = 2 + size;
    if (!hasRoom(valueBytes))
        return false;
    unsigned char* at = bodyEnd();
    // Must precede the copy, since storeNumber writes eight bytes and its tail would overwrite the
    // start of the stream.
    storeNumber(at, size, 2);
    std::memcpy(at + 2, bytes, size);
    commitValue(kTagStream, valueBytes);
    return true;
}

const char* MsgCoder::ToBinary(uint16_t protocol, uint8_t sequence, uint32_t& length)
{
    length = 0;
    if (_refused) {
        engine::log("MsgCoder::ToBinary protocol %d refused: its content cannot be sent", protocol);
        return nullptr;
    }
    _head.finish();
    // Closes the quick check, so a push without Reset lands in fitsExactly and is refused there.
    _bodyLimit = kClosedLimit;
    const size_t tagBytes = _head.FinishedByteCount();
    const size_t total = kHeaderSize + tagBytes + _bodyLength;
    // The body stays where it is and the front part is laid out backwards from it: with 10 value
    // bytes and 2 tag bytes the total is 17, starting 7 bytes before the body.
    unsigned char* out = bodyEnd() - _bodyLength - tagBytes - kHeaderSize;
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
    // Later pushes now fail the quick check and return false from fitsExactly without a second
    // report.
    _bodyLimit = kClosedLimit;
    reportCodecError(text);
}

bool MsgCoder::fitsExactly(size_t valueBytes)
{
    if (_refused)
        return false;
    if (_head.IsFinished()) {
        refuse("MsgCoder Err14--push after ToBinary without Reset");
        return false;
    }
    // The finished run with this value's tag and the end tag: (tags + 1 + 2) / 2 bytes.
    const auto tagBytes = static_cast<size_t>(_head.TagCount() + 3) / 2;
    // With 4 tags so far, 7 / 2 gives 3 bytes, enough for five value tags and the end tag at two
    // per byte.
    const size_t size = kHeaderSize + tagBytes + _bodyLength + valueBytes;
    if (size <= kMaxMessageSize)
        return true;
    refuse(codecText("MsgCoder Err13--message of %zu bytes over 65535", size));
    return false;
}

void MsgCoder::refuseLongString(size_t size)
{
    if (!_refused)
        refuse(codecText("MsgCoder Err10--MsgCoder::PushString,string of %zu bytes over 65535", size));
}
