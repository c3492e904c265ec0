/*
 * Reads and writes the envelope in front of a data file's records. Both open calls fill the buffer
 * and share readEnvelope, which leaves the buffer at the first byte after the envelope.
 */
#include "FrameWork/FW_Util/TaggedFile.h"

bool TaggedFileReader::open(const std::string& path, std::string_view tag, TaggedLayout layout)
{
    _buff.Load(path);
    return readEnvelope(tag, layout);
}

bool TaggedFileReader::openBytes(const void* data, unsigned size, std::string_view tag, TaggedLayout layout)
{
    _buff.Init(data, size);
    return readEnvelope(tag, layout);
}

bool TaggedFileReader::readEnvelope(std::string_view tag, TaggedLayout layout)
{
    // Cleared first, so a reader opened again keeps nothing from the previous file.
    _version = 0;
    _count = 0;
    _hasTag = false;
    if (_buff.GetSize() == 0)
        return false;

    std::string stored;
    _buff.PopString(stored);
    _hasTag = stored == tag;
    if (!_hasTag) {
        if (layout != TaggedLayout::OptionalTagVersion) {
            // Drops the foreign bytes so that they cannot be taken for records.
            _buff = CDataReadBuff();
            return false;
        }
        // start over at the first byte, forgetting that the tag check may have come up short
        _buff.Init(_buff.GetData(), _buff.GetSize());
        return true;
    }
    if (layout == TaggedLayout::TagOnly)
        return true;
    _buff.PopValue(_version);
    if (layout == TaggedLayout::TagVersionCount)
        _buff.PopValue(_count);
    return true;
}

TaggedFileWriter::TaggedFileWriter(std::string_view tag, int version, int count)
{
    _buff.WriteString(std::string(tag));
    _buff.WriteValue(version);
    // Taken between the two writes, so it is the offset of the count word that setCount
    // overwrites.
    _countPos = _buff.GetLength();
    _buff.WriteValue(count);
}

void TaggedFileWriter::setCount(int count) { _buff.CoverAtPos(_countPos, &count, sizeof count, 1); }
