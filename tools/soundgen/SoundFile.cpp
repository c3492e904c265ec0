/*
 * Encodes mono float samples as WAV or Ogg Vorbis in memory, then writes the bytes to disk in one
 * go. writeSoundFile picks the encoder by the path's ending and opens the output only after
 * encoding, so a refused format or sound leaves an existing file untouched. The Ogg encoder is
 * compiled only under GC_SOUNDGEN_OGG; otherwise stubs take its place, and canEncodeOgg lets the
 * caller say why.
 */
#include "tools/soundgen/SoundFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>

#if GC_SOUNDGEN_OGG
#include <vorbis/vorbisenc.h>
#endif

namespace soundgen {

namespace {

// Shifts the value rather than copying its memory, so the order does not depend on the host:
// 0x1234 in 2 bytes gives 0x34, then 0x12.
void putLittleEndian(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((value >> (8 * i)) & 0xff));
}

// Clamping comes before scaling so that a loud sample saturates instead of wrapping: 1.5 gives
// 32767, and -1 gives -32767.
int16_t pcm16(float sample) { return int16_t(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f)); }

// Compares from the end and lowers only the text, so "A.WAV" matches ".wav" but the suffix itself
// must be given in lower case.
bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() &&
           std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

#if GC_SOUNDGEN_OGG

// The encoder's state for one stream, released on every path out.
struct VorbisEncoder {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    // Set only after every initialisation below, so it tells the destructor whether there is more
    // than `info` to clear.
    bool ready = false;

    VorbisEncoder(int rate, float quality)
    {
        vorbis_info_init(&info);
        if (vorbis_encode_init_vbr(&info, 1, rate, quality) != 0)
            return;
        vorbis_comment_init(&comment);
        vorbis_comment_add_tag(&comment, "ENCODER", "soundgen");
        vorbis_analysis_init(&dsp, &info);
        vorbis_block_init(&dsp, &block);
        ogg_stream_init(&stream, 1);
        ready = true;
    }
    ~VorbisEncoder()
    {
        // Clears in the reverse of the order of creation; `info` goes last because the analysis
        // state was set up with a pointer to it.
        if (ready) {
            ogg_stream_clear(&stream);
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
            vorbis_comment_clear(&comment);
        }
        vorbis_info_clear(&info);
    }
    VorbisEncoder(const VorbisEncoder&) = delete;
    VorbisEncoder& operator=(const VorbisEncoder&) = delete;

    // Headers go on pages of their own, as players expect.
    void writeHeaders(std::string& out)
    {
        // A Vorbis stream must begin with these three packets in this order, so this runs before
        // the first feed.
        ogg_packet identification, comments, codebooks;
        vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
        ogg_stream_packetin(&stream, &identification);
        ogg_stream_packetin(&stream, &comments);
        ogg_stream_packetin(&stream, &codebooks);
        takePages(out, true);
    }

    // Hands samples to the encoder (none ends the stream) and collects the pages made.
    void feed(const float* samples, int count, std::string& out)
    {
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, count);
            std::copy(samples, samples + count, buffer[0]);
        }
        vorbis_analysis_wrote(&dsp, count);
        // The encoder holds samples back until a block is full, so one call may yield no block or
        // several. Each block is analysed and passed through bitrate management before its packets
        // come out.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                takePages(out, false);
            }
        }
    }

    // Forces out the last, partly filled page. Call it after the feed with a count of 0, which
    // marks the end of the stream.
    void finish(std::string& out) { takePages(out, true); }

private:
    void takePages(std::string& out, bool flush)
    {
        ogg_page page;
        // Without a flush, a page comes out only when libogg has gathered enough data for one;
        // with it, whatever is pending is written.
        while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
            out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
            out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
        }
    }
};

#endif

} // namespace

std::string encodeWav(const Sound& sound)
{
    const uint32_t dataBytes = uint32_t(sound.samples.size() * 2);
    std::string out = "RIFF";
    // The RIFF size leaves out the first 8 bytes of the file: 36 bytes of remaining header plus
    // the data. 100 samples make 200 data bytes and a size of 236.
    putLittleEndian(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    // The length of the format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    putLittleEndian(out, 16, 4);
    putLittleEndian(out, 1, 2); // PCM
    putLittleEndian(out, 1, 2); // mono
    putLittleEndian(out, uint32_t(sound.rate), 4);
    // Bytes per second, then bytes per frame and bits per sample. With 2 bytes a frame, a rate of
    // 22050 gives 44100.
    putLittleEndian(out, uint32_t(sound.rate) * 2, 4);
    putLittleEndian(out, 2, 2);
    putLittleEndian(out, 16, 2);
    out += "data";
    putLittleEndian(out, dataBytes, 4);
    for (const float sample : sound.samples)
        putLittleEndian(out, uint16_t(pcm16(sample)), 2);
    return out;
}

#if GC_SOUNDGEN_OGG

bool canEncodeOgg() { return true; }

std::string encodeOgg(const Sound& sound, float quality)
{
    constexpr int kChunk = 4096;
    VorbisEncoder encoder(sound.rate, quality);
    if (!encoder.ready)
        return {};
    std::string out;
    encoder.writeHeaders(out);
    const int total = int(sound.samples.size());
    // Feeding in chunks bounds the encoder's buffer: 10000 samples go in as 4096, 4096 and 1808.
    for (int at = 0; at < total; at += kChunk)
        encoder.feed(sound.samples.data() + at, std::min(kChunk, total - at), out);
    encoder.feed(nullptr, 0, out);
    encoder.finish(out);
    return out;
}

#else

bool canEncodeOgg() { return false; }
std::string encodeOgg(const Sound&, float) { return {}; }

#endif

bool writeSoundFile(const std::string& path, const Sound& sound, std::string& error)
{
    std::string bytes;
    if (endsWith(path, ".wav")) {
        bytes = encodeWav(sound);
    } else if (endsWith(path, ".ogg")) {
        if (!canEncodeOgg()) {
            error = "this soundgen was built without libvorbis: it cannot write " + path;
            return false;
        }
        bytes = encodeOgg(sound);
        // Empty can only mean failure, since a stream that was started holds at least its headers,
        // even for a sound without samples.
        if (bytes.empty()) {
            error = "the Vorbis encoder refused the sound for " + path;
            return false;
        }
    } else {
        error = "unknown sound format of " + path + " (use .wav or .ogg)";
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing before the check matters: buffered bytes may reach the disk only here, and a failure
    // then shows in the stream's state.
    out.close();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace soundgen
