#pragma once
// A growing byte block in which data files are built before they are written in one piece.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class CDataWriteBuff {
public:
    static constexpr int kGrowthSlack = 512; // spare bytes left after every growth, also the first size

    CDataWriteBuff();

    // Appends elemSize x count bytes, growing first when they do not fit.
    bool Write(const void* src, unsigned elemSize, unsigned count);
    // Appends n zero bytes.
    bool WriteEmpty(unsigned n);
    // Overwrites bytes at pos (to patch a count or size written earlier as a placeholder). Grows
    // when they reach past the capacity; the length stays as it is. False for a negative pos.
    bool CoverAtPos(int pos, const void* src, unsigned elemSize, unsigned count);
    template <typename T>
    bool WriteValue(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>, "WriteValue copies raw bytes");
        return Write(&value, sizeof(T), 1);
    }
    // The 32-bit length, then the bytes, no terminator.
    bool WriteString(const std::string& s);

    // Writes the first length bytes to the file in one call; false (nothing written) when the
    // file cannot be opened or the write fails.
    bool SaveToFile(const std::string& path) const;

    const unsigned char* GetData() const { return _storage.data(); }
    int GetLength() const { return _length; }
    // Grows to the requested end + 512 whenever an append or cover reaches past it.
    int GetCapacity() const { return _capacity; }

private:
    // Makes room for end bytes. The capacity follows the end + 512 rule; the storage beneath it
    // grows at least by doubling, so building a large file costs linear, not quadratic, copying.
    bool reserveEnd(uint64_t end);

    std::vector<unsigned char> _storage; // zero-filled beyond the written bytes
    int _capacity = 0;
    int _length = 0;
};
