#pragma once
// The one scratch buffer for compressing and decompressing message streams (main thread only).

#include <cstddef>

constexpr size_t kCompressBuffSize = 65535;
extern unsigned char g_compressBuff[kCompressBuffSize];

namespace msgwire {

// zlib one-call compression at the default level into g_compressBuff; the compressed length, or
// -1 when it does not fit or fails.
long compressToScratch(const unsigned char* bytes, size_t size);
// Decompresses a zlib stream into g_compressBuff; the plain length, or -1 when the bytes are not
// a zlib stream or their content is larger than the buffer.
long uncompressToScratch(const unsigned char* bytes, size_t size);

} // namespace msgwire
