/*
 * Builds complete sound files in memory for the tests. A tone description becomes float frames,
 * which are either packed into a WAV by hand or handed to libvorbis or LAME. The build flags
 * choose between a real Ogg or MP3 maker and a stub that returns an empty string, and the matching
 * canMake function tells callers which one they have.
 */
#include "SoundFixtures.h"

#include <cmath>
#include <cstdint>
#include <vector>

#if GC_HAVE_VORBISENC
#include <vorbis/vorbisenc.h>
#endif
#if GC_HAVE_LAME
#include <lame.h>
#endif

namespace soundfixtures {

namespace {

constexpr double kFrequency = 441.0;

// Rounds to the nearest frame rather than cutting off: 0.25 s at 22050 Hz is 5512.5 frames and
// gives 5513.
size_t frameCount(const Tone& tone) { return static_cast<size_t>(std::lround(tone.seconds * tone.rate)); }

// One value in -1..1 per frame; every channel carries the same signal.
std::vector<float> toneFrames(const Tone& tone)
{
    std::vector<float> frames(frameCount(tone));
    for (size_t i = 0; i < frames.size(); ++i) {
        const double phase = 2.0 * M_PI * kFrequency * double(i) / tone.rate;
        // The square wave takes the sign of the sine, with zero counted as positive, so it starts
        // at full amplitude.
        const double value = tone.wave == Wave::Sine ? std::sin(phase) : (std::sin(phase) >= 0 ? 1.0 : -1.0);
        frames[i] = static_cast<float>(value * tone.amplitude);
    }
    return frames;
}

// Writes the lowest byte first whatever the host's byte order. The value has 32 bits, so bytes
// must not exceed 4.
void putLittleEndian(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}

std::string makeWav(const Tone& tone, int bitsPerSample)
{
    const std::vector<float> frames = toneFrames(tone);
    // Pass 8 or 16: the sample loop below writes one byte for 8 and two for any other value, and
    // the header sizes must agree with it.
    const uint32_t bytesPerSample = uint32_t(bitsPerSample / 8);
    const uint32_t dataBytes = uint32_t(frames.size()) * bytesPerSample * uint32_t(tone.channels);
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36.
    putLittleEndian(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    putLittleEndian(out, 16, 4);
    putLittleEndian(out, 1, 2); // PCM
    putLittleEndian(out, uint32_t(tone.channels), 2);
    putLittleEndian(out, uint32_t(tone.rate), 4);
    putLittleEndian(out, uint32_t(tone.rate) * bytesPerSample * uint32_t(tone.channels), 4);
    putLittleEndian(out, bytesPerSample * uint32_t(tone.channels), 2);
    putLittleEndian(out, uint32_t(bitsPerSample), 2);
    out += "data";
    putLittleEndian(out, dataBytes, 4);
    for (const float value : frames) {
        for (int c = 0; c < tone.channels; ++c) {
            // 8-bit WAV samples are unsigned with silence at 128, so -1..1 maps to 1..255. 16-bit
            // samples are signed, and the uint16_t cast keeps their two's complement bits.
            if (bitsPerSample == 8)
                out.push_back(static_cast<char>(std::lround(128.0 + value * 127.0)));
            else
                putLittleEndian(out, uint16_t(std::lround(value * 32767.0)), 2);
        }
    }
    return out;
}

#if GC_HAVE_VORBISENC

namespace {

// Without flush only pages that libogg considers full are taken; with it, a partly filled page is
// forced out as well.
void appendPages(ogg_stream_state& stream, std::string& out, bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
    }
}

// Must follow each vorbis_analysis_wrote call, to turn the blocks that have become complete into
// packets and pages.
void encodeBlocks(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& stream, std::string& out)
{
    ogg_packet packet;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
            ogg_stream_packetin(&stream, &packet);
            appendPages(stream, out, false);
        }
    }
}

}

bool canMakeOgg() { return true; }

std::string makeOgg(const Tone& tone)
{
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, tone.channels, tone.rate, 0.3f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    std::string out;
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    // Vorbis audio has to begin on a fresh page, so the three header packets are flushed out
    // first.
    appendPages(stream, out, true);

    const std::vector<float> frames = toneFrames(tone);
    float** buffer = vorbis_analysis_buffer(&dsp, int(frames.size()));
    for (size_t i = 0; i < frames.size(); ++i)
        for (int c = 0; c < tone.channels; ++c)
            buffer[c][i] = frames[i];
    vorbis_analysis_wrote(&dsp, int(frames.size()));
    encodeBlocks(dsp, block, stream, out);
    // A length of zero marks the end of input. The encoder then releases its remaining blocks,
    // which is why they are encoded once more.
    vorbis_analysis_wrote(&dsp, 0);
    encodeBlocks(dsp, block, stream, out);
    appendPages(stream, out, true);

    // Torn down in reverse order of setup, because the block refers to the dsp state and that
    // refers to the info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

#else
bool canMakeOgg() { return false; }
std::string makeOgg(const Tone&) { return {}; }
#endif

#if GC_HAVE_LAME

namespace {

std::vector<int16_t> toPcm16(const std::vector<float>& frames)
{
    std::vector<int16_t> pcm(frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lround(frames[i] * 32767.0));
    return pcm;
}

}

bool canMakeMp3() { return true; }

std::string makeMp3(const Tone& tone)
{
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, tone.rate);
    lame_set_out_samplerate(lame, tone.rate);
    // Always mono, whatever tone.channels says.
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    lame_set_brate(lame, 64);
    lame_set_bWriteVbrTag(lame, 0);
    lame_init_params(lame);

    std::vector<int16_t> pcm = toPcm16(toneFrames(tone));
    // LAME's worst case is 1.25 bytes per sample plus 7200: 11025 samples need 13781 + 7200 =
    // 20981 bytes. The flush below reuses the buffer.
    std::vector<unsigned char> buffer(pcm.size() * 5 / 4 + 7200);
    std::string out;
    const int written = lame_encode_buffer(lame, pcm.data(), pcm.data(), int(pcm.size()), buffer.data(), int(buffer.size()));
    // Negative results are error codes and zero means no output yet, so only positive counts are
    // appended.
    if (written > 0)
        out.append(reinterpret_cast<const char*>(buffer.data()), size_t(written));
    // Pushes out the samples LAME still holds, padded to a whole frame; without it the end of the
    // tone would be lost.
    const int flushed = lame_encode_flush(lame, buffer.data(), int(buffer.size()));
    if (flushed > 0)
        out.append(reinterpret_cast<const char*>(buffer.data()), size_t(flushed));
    lame_close(lame);
    return out;
}

#else
bool canMakeMp3() { return false; }
std::string makeMp3(const Tone&) { return {}; }
#endif

} // namespace soundfixtures
