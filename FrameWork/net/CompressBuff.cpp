/*
 * Runs zlib in both directions into one shared buffer; each call overwrites the last result, which
 * must be used first.
 */
#include "FrameWork/net/CompressBuff.h"

#include <zlib.h>

unsigned char g_compressBuff[kCompressBuffSize];

namespace msgwire {

long compressToScratch(const unsigned char* bytes, size_t size)
{
    // zlib reads the available room from this variable and writes the produced length back.
    uLongf length = kCompressBuffSize;
    if (compress(g_compressBuff, &length, bytes, static_cast<uLong>(size)) != Z_OK)
        return -1;
    return static_cast<long>(length);
}

long uncompressToScratch(const unsigned char* bytes, size_t size)
{
    uLongf length = kCompressBuffSize;
    if (uncompress(g_compressBuff, &length, bytes, static_cast<uLong>(size)) != Z_OK)
        return -1;
    return static_cast<long>(length);
}

} // namespace msgwire
