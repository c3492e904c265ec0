#pragma once
// Packs the 4-bit type tags of a message two per byte and ends the run with tag 15.

#include <cstdint>
#include <string>
#include <vector>

class MsgHeadWriter {
public:
    MsgHeadWriter() = default;

    // Ignored (with a log line) once the run is finished; only the low 4 bits count.
    [[gnu::always_inline]] void Push(uint8_t tag)
    {
        if (_finished) {
            refusePush(tag);
            return;
        }
        // The first tag of a pair opens a byte in the high nibble; its partner fills the low one.
        if (_pendingCount == 0)
            _packed.push_back(static_cast<unsigned char>(tag << 4));
        else
            _packed.back() |= tag & 0x0F;
        _pendingCount ^= 1;
    }
    // The finished tag bytes (finishing the run on the first call).
    std::string GetData();
    int GetDataSize();
    // Back to collecting: no pending tag, no packed bytes, not finished.
    void Reset();

    bool IsFinished() const { return _finished; }
    // Bytes the run will have once finished, without finishing it.
    int GetFinishedSize() const
    {
        return static_cast<int>(_packed.size()) + (_finished || _pendingCount == 1 ? 0 : 1);
    }
    // Appends the end tag once; the encoder then reads FinishedBytes().
    void finish();
    const unsigned char* FinishedBytes() const { return _packed.data(); }

private:
    void refusePush(uint8_t tag) const;

    // 1 while the last packed byte waits for its low tag.
    int _pendingCount = 0;
    // Kept allocated across Reset, so encoding a message allocates nothing once warm.
    std::vector<unsigned char> _packed;
    bool _finished = false;
};
