#pragma once
// Packs the 4-bit type tags of a message two per byte and ends the run with tag 15.

#include "FrameWork/FW_Util/DataWriteBuff.h"

#include <cstdint>
#include <string>

class MsgHeadWriter {
public:
    MsgHeadWriter() = default;

    // Ignored (with a log line) once the run is finished; only the low 4 bits count.
    void Push(uint8_t tag);
    // The finished tag bytes (finishing the run on the first call).
    std::string GetData();
    int GetDataSize();
    // Back to collecting: no pending tag, no packed bytes, not finished.
    void Reset();

    bool IsFinished() const { return _finished; }
    // Bytes the run will have once finished, without finishing it.
    int GetFinishedSize() const { return _packed.GetLength() + (_finished ? 0 : 1); }
    // The finished bytes, for the encoder (valid after finish()).
    const unsigned char* FinishedBytes() const { return _packed.GetData(); }
    void finish();

private:
    uint8_t _pending[2] = {};
    int _pendingCount = 0;
    CDataWriteBuff _packed;
    bool _finished = false;
};
