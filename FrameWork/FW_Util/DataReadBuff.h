#pragma once
// A bounded little-endian read cursor over a byte block: every data file of the game is parsed with it.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class CDataReadBuff {
public:
    CDataReadBuff() = default;
    // Reads the block without owning it: the caller keeps it alive while reading and frees it after.
    CDataReadBuff(const void* data, unsigned size) { Init(data, size); }
    // Loads the whole file through the engine's file utilities (search paths, update folders, asset
    // packs). A missing or empty file gives an empty buffer. The buffer keeps the loaded bytes and
    // frees them when it is destroyed; the second argument is not used.
    CDataReadBuff(const std::string& path, unsigned char* unused);

    CDataReadBuff(const CDataReadBuff&) = delete;
    CDataReadBuff& operator=(const CDataReadBuff&) = delete;
    CDataReadBuff(CDataReadBuff&&) noexcept = default;
    CDataReadBuff& operator=(CDataReadBuff&&) noexcept = default;

    void Init(const void* data, unsigned size);
    // Loads the whole file as the path constructor does; false when it is missing or empty.
    bool Load(const std::string& path);

    // Copies elemSize x count bytes; false (nothing copied, position kept) when fewer remain.
    bool Read(void* dst, unsigned elemSize, unsigned count);
    // Same bounds rule for n bytes; on a short block the destination keeps its previous value.
    void PopData(void* dst, int n);
    template <typename T>
    void PopValue(T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>, "PopValue copies raw bytes");
        PopData(&value, static_cast<int>(sizeof(T)));
    }
    // A 32-bit length and that many bytes. A length that runs past the end (a damaged file) gives
    // an empty string and moves the position to the end, so nothing after it is read as valid.
    void PopString(std::string& s);

    // whence 0: from the start, 1: from the position, 2: from the end; the target must lie in
    // 0..size. False (position kept) otherwise.
    bool Seek(long offset, int whence);

    const unsigned char* GetRemainPtr() const { return _data + _pos; }
    const unsigned char* GetData() const { return _data; }
    unsigned GetSize() const { return _size; }
    unsigned GetPos() const { return _pos; }
    unsigned GetRemainSize() const { return _size - _pos; }
    // True once any read found fewer bytes than it asked for (the data ended early); Init clears it.
    bool HadShortRead() const { return _shortRead; }

private:
    bool fits(uint64_t n) const { return n <= _size - _pos; }

    const unsigned char* _data = nullptr;
    unsigned _size = 0;
    unsigned _pos = 0;
    std::vector<unsigned char> _owned; // the bytes the path constructor loaded
    bool _shortRead = false;
};
