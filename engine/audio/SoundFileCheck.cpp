#include "engine/audio/SoundFileCheck.h"

#include <cstring>

namespace engine {

namespace {

constexpr size_t kRiffHeader = 12; // "RIFF", size, form type
constexpr size_t kChunkHeader = 8; // id, size

uint32_t loadLittleEndian32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

} // namespace

bool riffChunksFit(const uint8_t* data, size_t size, std::string& problem)
{
    if (size < kRiffHeader || std::memcmp(data, "RIFF", 4) != 0)
        return true;
    size_t at = kRiffHeader;
    while (size - at >= kChunkHeader) {
        const uint64_t length = loadLittleEndian32(data + at + 4);
        const size_t available = size - at - kChunkHeader;
        if (length > available) {
            problem = "chunk '" + std::string(reinterpret_cast<const char*>(data + at), 4) + "' at " +
                      std::to_string(at) + " declares " + std::to_string(length) + " bytes, the file holds " +
                      std::to_string(available);
            return false;
        }
        // Chunks are padded to an even length; a missing pad byte at the very end is tolerated.
        at += kChunkHeader + size_t(length) + (length & 1);
        if (at >= size)
            break;
    }
    return true;
}

} // namespace engine
