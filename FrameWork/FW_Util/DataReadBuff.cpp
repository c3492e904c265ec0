/*
 * Parses a byte block through one cursor that stays within 0.._size. Load fills the block from a
 * file and Init points at one, both starting from position zero. Reads check the remaining bytes
 * before touching memory, and a failed check sets a flag that stays up until the next Init, so a
 * caller can parse a whole record and test once at the end.
 */
#include "FrameWork/FW_Util/DataReadBuff.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

#include <climits>
#include <cstring>

CDataReadBuff::CDataReadBuff(const std::string& path, unsigned char*) { Load(path); }

bool CDataReadBuff::Load(const std::string& path)
{
    _owned = engine::FileUtils::getInstance().getDataFromFile(path);
    if (_owned.size() > UINT_MAX) {
        engine::log("<CDataReadBuff>%s is too large", path.c_str());
        _owned.clear();
    }
    Init(_owned.data(), static_cast<unsigned>(_owned.size()));
    return _size > 0;
}

void CDataReadBuff::Init(const void* data, unsigned size)
{
    _data = static_cast<const unsigned char*>(data);
    _size = data ? size : 0;
    _pos = 0;
    _shortRead = false;
}

bool CDataReadBuff::Read(void* dst, unsigned elemSize, unsigned count)
{
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the
    // bounds check.
    const uint64_t n = uint64_t{elemSize} * count;
    if (!fits(n)) {
        _shortRead = true;
        return false;
    }
    if (n > 0)
        std::memcpy(dst, _data + _pos, n);
    _pos += static_cast<unsigned>(n);
    return true;
}

void CDataReadBuff::PopData(void* dst, int n)
{
    if (n < 0)
        return;
    Read(dst, static_cast<unsigned>(n), 1);
}

void CDataReadBuff::PopString(std::string& s)
{
    s.clear();
    uint32_t length = 0;
    if (!Read(&length, sizeof length, 1))
        return;
    // With 10 bytes in the block and a length of 3, the position goes from 0 to 4 and then to 7; a
    // length of 7 exceeds the 6 bytes left and ends the parse.
    if (!fits(length)) {
        _shortRead = true;
        _pos = _size;
        return;
    }
    s.assign(reinterpret_cast<const char*>(_data + _pos), length);
    _pos += length;
}

bool CDataReadBuff::Seek(long offset, int whence)
{
    int64_t base = 0;
    switch (whence) {
    case 0: base = 0; break;
    case 1: base = _pos; break;
    case 2: base = _size; break;
    default: return false;
    }
    // With size 10, whence 2 and offset -4 give 6. Landing exactly on _size is allowed and leaves
    // nothing to read.
    const int64_t target = base + static_cast<int64_t>(offset);
    if (target < 0 || target > static_cast<int64_t>(_size))
        return false;
    _pos = static_cast<unsigned>(target);
    return true;
}
