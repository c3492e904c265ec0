/*
 * Lets a test spell out a data file as a chain of writes, such as header("AB", 1, 2).i32(5), and
 * hand the bytes to a reader. Each write appends to one buffer and returns the same object, so the
 * order of the calls is the layout of the file.
 */
#pragma once
// Builds data files byte by byte in tests, independent of the readers under test.

#include "FrameWork/FW_Util/DataWriteBuff.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace testdata {

class FileBytes {
public:
    FileBytes() = default;
    // Copies the bytes into a fresh buffer, which lets a helper return a finished chain by value.
    FileBytes(const FileBytes& other) { _buff.Write(other.data(), other.size(), 1); }
    FileBytes& operator=(const FileBytes&) = delete;

    FileBytes& i32(int32_t v) { _buff.WriteValue(v); return *this; }
    FileBytes& ints(std::initializer_list<int32_t> values)
    {
        for (int32_t v : values)
            i32(v);
        return *this;
    }
    FileBytes& u8(uint8_t v) { _buff.WriteValue(v); return *this; }
    FileBytes& f32(float v) { _buff.WriteValue(v); return *this; }
    FileBytes& str(const std::string& s) { _buff.WriteString(s); return *this; }
    // Tag, version, count.
    FileBytes& header(const std::string& tag, int32_t version, int32_t count) { return str(tag).i32(version).i32(count); }

    const void* data() const { return _buff.GetData(); }
    unsigned size() const { return static_cast<unsigned>(_buff.GetLength()); }
    std::vector<unsigned char> bytes() const { return {_buff.GetData(), _buff.GetData() + _buff.GetLength()}; }
    // The explicit length keeps zero bytes that would otherwise end the string early.
    std::string text() const { return {reinterpret_cast<const char*>(_buff.GetData()), size()}; }

private:
    CDataWriteBuff _buff;
};

inline std::vector<unsigned char> bytesOf(const CDataWriteBuff& buff)
{
    return {buff.GetData(), buff.GetData() + buff.GetLength()};
}

} // namespace testdata
