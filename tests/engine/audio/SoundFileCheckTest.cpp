// Sound files come from packs, updates and other players (voice messages): the sizes their
// chunks declare are checked against the file before the decoder, which allocates what a chunk
// declares, sees them.

#include "SoundFixtures.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/SoundFileCheck.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "support/MemoryLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

// A 16-bit mono PCM WAV whose data chunk declares `declared` bytes but holds `held`.
std::string wavDeclaring(uint32_t declared, size_t held)
{
    std::string wav = "RIFF";
    put32(wav, uint32_t(36 + held));
    wav += "WAVEfmt ";
    put32(wav, 16);
    wav += std::string("\x01\x00\x01\x00", 4); // PCM, mono
    put32(wav, 8000), put32(wav, 16000);       // rate, bytes per second
    wav += std::string("\x02\x00\x10\x00", 4); // block align, bits
    wav += "data";
    put32(wav, declared);
    return wav + std::string(held, '\x10');
}

} // namespace

TEST(SoundFileCheckTest, ChunksMustLieInsideTheFile)
{
    const std::string wav = soundfixtures::makeWav({.seconds = 0.05});
    std::string oddChunk = wavDeclaring(3, 3); // odd length without its pad byte at the end
    const struct {
        const char* name;
        std::string bytes;
        bool fits;
    } cases[] = {
        {"a generated WAV", wav, true},
        {"the data chunk claiming 4 GB", wavDeclaring(0xF0000000u, 22), false},
        {"the data chunk one byte over", wavDeclaring(23, 22), false},
        {"the data chunk exactly filling the file", wavDeclaring(22, 22), true},
        {"an odd chunk missing only its pad byte", oddChunk, true},
        {"a chunk header cut short at the end", wav + "LIS", true},
        {"not RIFF at all", std::string(64, 'x'), true},
        {"shorter than a RIFF header", "RIFF", true},
    };
    for (const auto& c : cases) {
        std::string problem;
        EXPECT_EQ(engine::riffChunksFit(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), problem), c.fits)
            << c.name << ": " << problem;
    }
}

TEST(SoundFileCheckTest, AWavClaimingGigabytesIsRefusedBeforeDecoding)
{
    engine::markMainThread();
    testsupport::TempDir dir;
    const std::string path = dir.write("voice.wav", wavDeclaring(0xF0000000u, 22));
    ASSERT_EQ(testsupport::readWholeFile(path).size(), 66u);
    {
        engine::LogCapture log;
        EXPECT_FALSE(engine::AudioEngine::preload(path));
        EXPECT_TRUE(log.contains("declares 4026531840 bytes"));
    }
    engine::AudioEngine::end();

    // Under a memory limit far below the claim the refusal must not depend on the allocation failing.
    if (testsupport::underAddressSanitizer())
        GTEST_SKIP() << "the address sanitizer's shadow memory does not fit a memory limit";
    const int status = testsupport::runWithMemoryLimit(1024u << 20, [&] {
        engine::LogCapture log;
        const bool loaded = engine::AudioEngine::preload(path);
        engine::AudioEngine::end();
        return !loaded && log.contains("declares") ? 0 : 2;
    });
    EXPECT_EQ(status, 0) << "-1: the load was killed";
}
