/*
 * Reads and writes the counted parts of a record: integer pairs and binds. Loops stop when the
 * data ends or damage is found, so a wrong count cannot keep them running.
 */
#include "FrameWork/battle/RecordIO.h"

#include <utility>

int32_t BinaryRecordReader::readCount()
{
    int32_t count = 0;
    // Without data the count stays 0; a zero or negative count reads no items.
    _buff.PopValue(count);
    return count;
}

void BinaryRecordReader::pairs(const char*, std::map<int32_t, int32_t>& entries, const char*, const char*)
{
    const int32_t count = readCount();
    for (int32_t i = 0; i < count && canGoOn(); ++i) {
        int32_t key = 0, value = 0;
        _buff.PopValue(key);
        _buff.PopValue(value);
        // A pair cut off halfway is dropped rather than stored with a default value.
        if (!_buff.HadShortRead())
            entries[key] = value;
    }
}

void BinaryRecordReader::bindList(const char*, std::vector<BIND_INFO>& binds)
{
    const int32_t count = readCount();
    for (int32_t i = 0; i < count && canGoOn(); ++i) {
        int32_t type = 0;
        _buff.PopValue(type);
        if (_buff.HadShortRead())
            return;
        if (!BIND_INFO::IsValidType(type)) {
            // Without a known type there is no block size, so nothing after it can be found.
            fail("bind type " + std::to_string(type) + " is outside 1-12");
            return;
        }
        BIND_INFO bind = BIND_INFO::CreateByType(type);
        // The block size depends on the file's version, so older files are stepped through
        // correctly.
        _buff.PopData(bind.params.data(), BIND_INFO::GetSizeByTypeVersion(type, _version));
        binds.push_back(bind);
    }
}

void BinaryRecordReader::fail(std::string reason)
{
    // The first reason is kept, since later failures only follow from it.
    if (_damaged)
        return;
    _damaged = true;
    _failure = std::move(reason);
    _buff.Seek(0, 2);
}

void BinaryRecordWriter::pairs(const char*, const std::map<int32_t, int32_t>& entries, const char*, const char*)
{
    _buff.WriteValue(static_cast<int32_t>(entries.size()));
    for (const auto& [key, value] : entries) {
        _buff.WriteValue(key);
        _buff.WriteValue(value);
    }
}

void BinaryRecordWriter::bindList(const char*, const std::vector<BIND_INFO>& binds)
{
    _buff.WriteValue(static_cast<int32_t>(binds.size()));
    for (const BIND_INFO& bind : binds) {
        _buff.WriteValue(bind.type);
        // Written at the newest size whatever version was read, to match the writer's layout.
        _buff.Write(bind.params.data(), static_cast<unsigned>(bind.GetNewestSize()), 1);
    }
}
