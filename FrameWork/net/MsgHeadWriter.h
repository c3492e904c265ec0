#pragma once
// Packs the 4-bit type tags of a message two per byte and ends the run with tag 15.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

class MsgHeadWriter {
public:
    // Tags packed into bytes at a time by append(); an even count, so the bytes are whole.
    static constexpr int kTagsPerWord = 14;

    MsgHeadWriter() = default;

    // Ignored (with a log line) once the run is finished; only the low 4 bits count.
    void Push(uint8_t tag)
    {
        if (_finished) {
            refusePush(tag);
            return;
        }
        append(tag);
    }
    // The finished tag bytes (finishing the run on the first call).
    std::string GetData();
    int GetDataSize();
    // Back to collecting: no pending tag, no packed bytes, not finished.
    void Reset();

    // Push for a caller that has made sure the run is not finished; true when this tag completed
    // a word of kTagsPerWord tags, which went to the packed bytes. The tags gather in a register
    // below a marker bit, the first in the highest nibble, so a tag costs a shift and an or, and
    // the marker reaching the top byte says the word is full.
    [[gnu::always_inline]] bool append(uint8_t tag)
    {
        _word = (_word << 4) | (tag & 0x0Fu);
        if (_word >> (4 * kTagsPerWord)) [[unlikely]] {
            flushWord();
            return true;
        }
        return false;
    }
    bool IsFinished() const { return _finished; }
    // Tags pushed since the last Reset (the end tags included once finished).
    int TagCount() const { return 2 * static_cast<int>(_packedSize) + pendingTags(); }
    // Bytes the run will have once finished, without finishing it.
    int GetFinishedSize() const { return _finished ? static_cast<int>(_packedSize) : (TagCount() + 2) / 2; }
    // Appends the end tag once; the encoder then reads FinishedBytes().
    void finish();
    const unsigned char* FinishedBytes() const { return _packed.data(); }
    size_t FinishedByteCount() const { return _packedSize; }

private:
    static constexpr uint64_t kEmptyWord = 1; // the marker alone

    int pendingTags() const { return (std::bit_width(_word) - 1) / 4; }
    void refusePush(uint8_t tag) const;
    // Moves the tags of the register (an even count) to the packed bytes.
    void flushTags();
    [[gnu::noinline]] void flushWord() { flushTags(); }

    // The tags not yet packed, the latest in the lowest nibble, below the marker bit.
    uint64_t _word = kEmptyWord;
    // The first _packedSize bytes are the packed tags; the rest is room for the next word's
    // whole 8-byte store. Kept allocated across Reset, so encoding allocates nothing once warm.
    std::vector<unsigned char> _packed;
    size_t _packedSize = 0;
    bool _finished = false;
};
