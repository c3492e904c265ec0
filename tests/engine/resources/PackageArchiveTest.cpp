// A zip package is outside input: what its entries claim about themselves must not decide how
// much memory a read takes.

#include "engine/base/Log.h"
#include "engine/resources/PackageArchive.h"
#include "support/MemoryLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>

namespace {

void put16(std::string& out, uint32_t v) { out += char(v & 0xFF), out += char((v >> 8) & 0xFF); }
void put32(std::string& out, uint32_t v) { put16(out, v & 0xFFFF), put16(out, v >> 16); }

// A one-entry archive whose stored entry holds `data` but whose headers claim `claimedSize`
// uncompressed bytes, in both the local and the central header (as a damaged or hostile package).
std::string zipClaimingSize(const std::string& name, const std::string& data, uint32_t claimedSize)
{
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
    auto common = [&](std::string& out) {
        put16(out, 20), put16(out, 0), put16(out, 0); // version needed, flags, stored
        put16(out, 0), put16(out, 0x21);              // time, date
        put32(out, crc), put32(out, uint32_t(data.size())), put32(out, claimedSize);
        put16(out, uint16_t(name.size())), put16(out, 0); // name length, extra length
    };
    std::string zip;
    put32(zip, 0x04034b50);
    common(zip);
    zip += name + data;
    const uint32_t directoryAt = uint32_t(zip.size());
    put32(zip, 0x02014b50);
    put16(zip, 20); // version made by
    common(zip);
    put16(zip, 0), put16(zip, 0), put16(zip, 0); // comment, disk, internal attributes
    put32(zip, 0), put32(zip, 0);                 // external attributes, local header at 0
    zip += name;
    const uint32_t directorySize = uint32_t(zip.size()) - directoryAt;
    put32(zip, 0x06054b50);
    put16(zip, 0), put16(zip, 0), put16(zip, 1), put16(zip, 1);
    put32(zip, directorySize), put32(zip, directoryAt), put16(zip, 0);
    return zip;
}

} // namespace

TEST(PackageArchiveTest, AnEntryClaimingMoreThanItHoldsIsAShortReadWithoutTheClaimedMemory)
{
    testsupport::TempDir dir;
    const std::string path = dir.write("package.zip", zipClaimingSize("big.bin", "hello", 0x80000000u));
    const auto package = engine::PackageArchive::open(path);
    ASSERT_NE(package, nullptr);
    ASSERT_TRUE(package->hasFile("big.bin"));

    engine::LogCapture capture;
    EXPECT_FALSE(package->read("big.bin").has_value());
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_NE(capture.lines()[0].find("short read of big.bin"), std::string::npos);

    // Under a memory limit far below the claim the read must still end cleanly, not abort.
    if (testsupport::underAddressSanitizer())
        GTEST_SKIP() << "the address sanitizer's shadow memory does not fit a memory limit";
    EXPECT_EQ(testsupport::runWithMemoryLimit(512u << 20, [&] { return package->read("big.bin").has_value() ? 2 : 0; }), 0)
        << "-1: the read was killed";
}

TEST(PackageArchiveTest, AStoredSizeClaimingMoreThanTheArchiveReservesOnlyWhatTheArchiveHolds)
{
    // Found by fuzzing: the central header claims 80 MB of stored bytes (and 2 GiB unpacked) for
    // an archive of 142 bytes, which once reserved the whole 2 GiB up front.
    testsupport::TempDir dir;
    std::string zip = zipClaimingSize("assets/pack_big.bin", "hello", 0x80000000u);
    const size_t centralCompSize = zip.find("PK\x01\x02") + 20;
    zip.replace(centralCompSize, 4, std::string("\x00\x00\x00\x05", 4));
    const std::string path = dir.write("package.zip", zip);
    const auto package = engine::PackageArchive::open(path);
    ASSERT_NE(package, nullptr);
    if (testsupport::underAddressSanitizer())
        GTEST_SKIP() << "the address sanitizer's shadow memory does not fit a memory limit";
    const int status = testsupport::runWithMemoryLimit(512u << 20, [&] {
        engine::LogCapture capture;
        const bool read = package->read("assets/pack_big.bin").has_value();
        return read ? 2 : capture.contains("not enough memory") ? 3 : capture.contains("short read") ? 0 : 4;
    });
    EXPECT_EQ(status, 0) << "3: the read asked for the claimed memory; -1: it was killed";
}

TEST(PackageArchiveTest, EntriesOfEverySizeReadWholeAcrossPieces)
{
    testsupport::TempDir dir;
    // Sizes around the reader's piece size, stored exactly as they claim.
    for (const size_t size : {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(65537), size_t(200000)}) {
        std::string data(size, '\0');
        for (size_t i = 0; i < size; ++i)
            data[i] = char(i * 31 + 7);
        const std::string path = dir.write("sized.zip", zipClaimingSize("f.bin", data, uint32_t(size)));
        const auto package = engine::PackageArchive::open(path);
        ASSERT_NE(package, nullptr);
        const auto bytes = package->read("f.bin");
        ASSERT_TRUE(bytes.has_value()) << size;
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), data) << size;
    }
}
