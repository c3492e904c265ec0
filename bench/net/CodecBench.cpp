// Encoding (pushes plus ToBinary) and decoding (Decode plus pops) of a 20-value message, with
// msgpack-c packing and unpacking the same values as the reference.

#include "FrameWork/net/MsgCoder.h"
#include "FrameWork/net/MsgDecoder.h"

#include <benchmark/benchmark.h>
#include <msgpack.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A movement-and-status sized message: 14 integers of every width and 6 strings.
const std::vector<int64_t> kInts = {0,        7,          255,         300,    65535, 70000, 16777215,
                                    16777216, 123456789, 4294967295, 4294967296LL, 1, 42, 0xFFFFFFFFFFFFLL};
const std::vector<std::string> kStrings = {"hero", "Sir Lancelot of the Lake", "", "guild",
                                           std::string(300, 'm'), "ok"};
constexpr uint16_t kProtocol = 11015;

// Puts a string after every third integer, at i = 0, 3, 6, 9 and 12, as long as strings remain.
// packAll and valueKinds repeat this walk, so a change here must be made in all three, or the
// decoding benchmarks will pop the wrong kind of value.
void pushAll(MsgCoder& coder)
{
    // The coder is shared and reused, so without this the values of earlier iterations would pile
    // up in the message.
    coder.Reset();
    for (size_t i = 0; i < kInts.size(); ++i) {
        coder.PushInt(kInts[i]);
        if (i % 3 == 0 && i / 3 < kStrings.size())
            coder.PushString(kStrings[i / 3]);
    }
    // (14 + 2) / 3 = 5 is the number of integers that had a string's turn after them, rounded up.
    // The loop therefore starts at the sixth string and brings the message to 14 + 6 = 20 values.
    for (size_t k = (kInts.size() + 2) / 3; k < kStrings.size(); ++k)
        coder.PushString(kStrings[k]);
}

template <typename Packer>
void packAll(Packer& packer)
{
    for (size_t i = 0; i < kInts.size(); ++i) {
        packer.pack(kInts[i]);
        if (i % 3 == 0 && i / 3 < kStrings.size())
            packer.pack(kStrings[i / 3]);
    }
    for (size_t k = (kInts.size() + 2) / 3; k < kStrings.size(); ++k)
        packer.pack(kStrings[k]);
}

// The order of kinds both encoders wrote: true for a string.
std::vector<bool> valueKinds()
{
    std::vector<bool> kinds;
    for (size_t i = 0; i < kInts.size(); ++i) {
        kinds.push_back(false);
        if (i % 3 == 0 && i / 3 < kStrings.size())
            kinds.push_back(true);
    }
    for (size_t k = (kInts.size() + 2) / 3; k < kStrings.size(); ++k)
        kinds.push_back(true);
    return kinds;
}

std::string encodedMessage()
{
    MsgCoder& coder = *MsgCoder::GetInstance();
    pushAll(coder);
    uint32_t length = 0;
    const char* bytes = coder.ToBinary(kProtocol, 0, length);
    // Copied by length, since the bytes may contain zeros, and so that the message no longer
    // depends on the coder's memory.
    return std::string(bytes, length);
}

void BM_MsgCoderEncode(benchmark::State& state)
{
    MsgCoder& coder = *MsgCoder::GetInstance();
    for (auto _ : state) {
        pushAll(coder);
        uint32_t length = 0;
        benchmark::DoNotOptimize(coder.ToBinary(kProtocol, 0, length));
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_MsgCoderEncode);

void BM_MsgpackEncode(benchmark::State& state)
{
    const auto count = static_cast<uint32_t>(valueKinds().size());
    msgpack::sbuffer buffer;
    for (auto _ : state) {
        // Sets the size back to zero but keeps the storage, so packing the same values again needs
        // no new memory.
        buffer.clear();
        msgpack::packer<msgpack::sbuffer> packer(buffer);
        // The header must announce exactly as many values as packAll writes, because packAll adds
        // no header of its own.
        packer.pack_array(count);
        packAll(packer);
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_MsgpackEncode);

void popAll(MsgDecoder& decoder, const std::vector<bool>& kinds)
{
    for (bool isString : kinds) {
        if (isString)
            benchmark::DoNotOptimize(decoder.PopString());
        else
            benchmark::DoNotOptimize(decoder.PopInt());
    }
}

// One decoder for message after message, as the pump keeps them.
void BM_MsgDecoderDecode(benchmark::State& state)
{
    const std::string message = encodedMessage();
    const std::vector<bool> kinds = valueKinds();
    engine::RefPtr<MsgDecoder> decoder(new MsgDecoder());
    // The RefPtr holds a reference of its own, so the one from new is dropped here and the RefPtr
    // alone keeps the decoder alive.
    decoder->release();
    for (auto _ : state) {
        decoder->Decode(message);
        popAll(*decoder, kinds);
    }
}
BENCHMARK(BM_MsgDecoderDecode);

// A new decoder per message, as scripts that make their own have it.
void BM_MsgDecoderDecodeFresh(benchmark::State& state)
{
    const std::string message = encodedMessage();
    const std::vector<bool> kinds = valueKinds();
    for (auto _ : state) {
        // Construction here and the release after the pops both fall inside the timed loop, which
        // is what sets this apart from the benchmark with one reused decoder.
        auto* decoder = new MsgDecoder();
        decoder->Decode(message);
        popAll(*decoder, kinds);
        decoder->release();
    }
}
BENCHMARK(BM_MsgDecoderDecodeFresh);

void BM_MsgpackDecode(benchmark::State& state)
{
    const std::vector<bool> kinds = valueKinds();
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> packer(buffer);
    packer.pack_array(static_cast<uint32_t>(kinds.size()));
    packAll(packer);
    for (auto _ : state) {
        // The handle owns the memory that values points into, so it must outlive the inner loop.
        // The array member is read without a type check, which holds because the buffer was
        // written with pack_array.
        const msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size());
        const msgpack::object* values = handle.get().via.array.ptr;
        for (size_t i = 0; i < kinds.size(); ++i) {
            if (kinds[i])
                benchmark::DoNotOptimize(values[i].as<std::string>());
            else
                benchmark::DoNotOptimize(values[i].as<int64_t>());
        }
    }
}
BENCHMARK(BM_MsgpackDecode);

} // namespace

BENCHMARK_MAIN();
