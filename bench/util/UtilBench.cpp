/*
 * Times two utilities against plain references: CMd5Util against OpenSSL's MD5 over one shared
 * buffer, and a tagged record file against a single write and read of as many bytes. Each
 * benchmark prepares its input or path before the timed loop and reports bytes per second, so the
 * two of a pair compare directly.
 */
#include "FrameWork/FW_Util/Md5Util.h"
#include "FrameWork/FW_Util/TaggedFile.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// 64 MiB, or 67,108,864 bytes.
constexpr size_t kMd5Bytes = 64u << 20;
constexpr int kRecords = 8192; // 128 bytes each: a 1 MiB file

const std::vector<unsigned char>& md5Input()
{
    // Filled on the first call and then shared, so both MD5 benchmarks hash the same bytes and
    // neither times the filling.
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> b(kMd5Bytes);
        // A xorshift generator with a fixed seed gives the same bytes on every run. The seed must
        // not be zero, since a zero state stays zero.
        uint32_t x = 2463534242u;
        for (auto& byte : b) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            byte = static_cast<unsigned char>(x);
        }
        return b;
    }();
    return bytes;
}

void BM_Md5_CMd5Util(benchmark::State& state)
{
    const auto& bytes = md5Input();
    for (auto _ : state)
        benchmark::DoNotOptimize(CMd5Util::GetMd5CodeByDataBuff(bytes.data(), bytes.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Md5_CMd5Util)->Unit(benchmark::kMillisecond);

void BM_Md5_OpenSSL(benchmark::State& state)
{
    const auto& bytes = md5Input();
    // Room for the longest digest OpenSSL makes; MD5 fills 16 bytes of it.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    for (auto _ : state) {
        EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Md5_OpenSSL)->Unit(benchmark::kMillisecond);

// The process id keeps simultaneous runs from sharing a file: process 42 gets "raw-bench.bin-42".
std::string benchFile(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()))).string();
}

struct BenchRecord {
    int32_t id;
    std::string name;
    int32_t values[20];
    float scale;
};

void BM_TaggedFile_WriteAndRead1MiB(benchmark::State& state)
{
    const std::string path = benchFile("tagged-bench.bin");
    for (auto _ : state) {
        TaggedFileWriter writer("BenchInfo", 1, kRecords);
        BenchRecord record{0, "effect_name_0123456789", {}, 1.5f};
        for (int i = 0; i < kRecords; ++i) {
            record.id = i;
            // The fields go out one by one, and the reader below must take them in the same order.
            // The id, values, scale and padding take 4 + 80 + 4 + 14 bytes, leaving 26 of the 128
            // for the name, which has 22 characters.
            writer.buff().WriteValue(record.id);
            writer.buff().WriteString(record.name);
            writer.buff().Write(record.values, sizeof(int32_t), 20);
            writer.buff().WriteValue(record.scale);
            writer.buff().WriteEmpty(14);
        }
        writer.save(path);

        TaggedFileReader reader;
        reader.open(path, "BenchInfo");
        int64_t sum = 0;
        reader.readRecords([&](CDataReadBuff& buff) {
            BenchRecord r{};
            buff.PopValue(r.id);
            buff.PopString(r.name);
            buff.Read(r.values, sizeof(int32_t), 20);
            buff.PopValue(r.scale);
            // Steps over the 14 empty bytes, so the next record starts at its id.
            buff.Seek(14, 1);
            sum += r.id;
        });
        // Using the sum keeps the reading from being optimised away; a full pass gives 33,550,336,
        // the sum of 0 to 8191.
        benchmark::DoNotOptimize(sum);
    }
    std::filesystem::remove(path);
    // The file's size counts once per iteration although it is both written and read; the raw
    // reference counts the same way.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRecords * 128);
}
// File writes and reads wait in the kernel: throughput is measured on wall time, as for the reference.
BENCHMARK(BM_TaggedFile_WriteAndRead1MiB)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The reference: the same number of bytes written with one call and read back with one call.
void BM_RawFile_WriteAndRead1MiB(benchmark::State& state)
{
    const std::string path = benchFile("raw-bench.bin");
    // Both buffers exist before the loop, so only the file calls are timed.
    std::vector<unsigned char> bytes(static_cast<size_t>(kRecords) * 128, 7), back(bytes.size());
    for (auto _ : state) {
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        // Closing flushes the buffered bytes, so the read that follows finds the whole file.
        std::fclose(out);
        FILE* in = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(back.data(), 1, back.size(), in));
        std::fclose(in);
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_RawFile_WriteAndRead1MiB)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
