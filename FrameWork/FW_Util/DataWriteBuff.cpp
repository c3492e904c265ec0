/*
 * Collects bytes in memory and saves them in one go. Every append or overwrite first asks
 * reserveEnd for room, then copies, so a refused size leaves the block's contents and length
 * unchanged. Appends move the length forward, while CoverAtPos leaves it alone, and only bytes
 * below the length reach the file.
 */
#include "FrameWork/FW_Util/DataWriteBuff.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

CDataWriteBuff::CDataWriteBuff() : _storage(kGrowthSlack), _capacity(kGrowthSlack) {}

bool CDataWriteBuff::reserveEnd(uint64_t end)
{
    if (end <= static_cast<uint64_t>(_capacity))
        return true;
    // The limit keeps end plus the slack within an int, the type of the capacity and the length.
    if (end > static_cast<uint64_t>(INT_MAX - kGrowthSlack)) {
        engine::log("<CDataWriteBuff>block of %llu bytes is too large", static_cast<unsigned long long>(end));
        return false;
    }
    _capacity = static_cast<int>(end) + kGrowthSlack;
    // From 512 bytes, an end of 600 gives capacity 1112 and storage 1112; a later end of 1200
    // gives capacity 1712 but storage 2224.
    if (_storage.size() < static_cast<size_t>(_capacity))
        _storage.resize(std::max(static_cast<size_t>(_capacity), _storage.size() * 2));
    return true;
}

bool CDataWriteBuff::Write(const void* src, unsigned elemSize, unsigned count)
{
    const uint64_t n = uint64_t{elemSize} * count;
    if (!reserveEnd(static_cast<uint64_t>(_length) + n))
        return false;
    if (n > 0)
        std::memcpy(_storage.data() + _length, src, n);
    _length += static_cast<int>(n);
    return true;
}

bool CDataWriteBuff::WriteEmpty(unsigned n)
{
    if (!reserveEnd(static_cast<uint64_t>(_length) + n))
        return false;
    // The clearing is needed even in fresh storage, because CoverAtPos may have left bytes beyond
    // the length.
    std::memset(_storage.data() + _length, 0, n);
    _length += static_cast<int>(n);
    return true;
}

bool CDataWriteBuff::CoverAtPos(int pos, const void* src, unsigned elemSize, unsigned count)
{
    if (pos < 0)
        return false;
    const uint64_t n = uint64_t{elemSize} * count;
    if (!reserveEnd(static_cast<uint64_t>(pos) + n))
        return false;
    if (n > 0)
        std::memcpy(_storage.data() + pos, src, n);
    return true;
}

bool CDataWriteBuff::WriteString(const std::string& s)
{
    if (s.size() > static_cast<size_t>(INT_MAX))
        return false;
    const uint32_t length = static_cast<uint32_t>(s.size());
    return WriteValue(length) && Write(s.data(), 1, length);
}

bool CDataWriteBuff::SaveToFile(const std::string& path) const
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        engine::log("<CDataWriteBuff>cannot open %s for writing", path.c_str());
        return false;
    }
    const size_t written = std::fwrite(_storage.data(), 1, static_cast<size_t>(_length), file);
    // Buffered bytes may reach the disk only at the close, so its result counts as part of the
    // write.
    const bool closed = std::fclose(file) == 0;
    if (written != static_cast<size_t>(_length) || !closed) {
        engine::log("<CDataWriteBuff>writing %s failed", path.c_str());
        return false;
    }
    return true;
}
