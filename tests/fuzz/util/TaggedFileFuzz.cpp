// Reads the input as a tagged data file in each envelope layout, with records of the common
// shapes (numbers, strings, counted lists) the data-file readers use.

#include "FrameWork/FW_Util/TaggedFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Record {
    int32_t id = 0;
    std::string name;
    std::vector<int32_t> list; // since version 2
    float scale = 1;           // since version 3
};

void readRecord(CDataReadBuff& buff, int version, std::vector<Record>& out)
{
    Record r;
    buff.PopValue(r.id);
    buff.PopString(r.name);
    if (version > 1) {
        int32_t n = 0;
        buff.PopValue(n);
        for (int32_t i = 0; i < n && buff.GetRemainSize() >= sizeof(int32_t); ++i) {
            int32_t v = 0;
            buff.PopValue(v);
            r.list.push_back(v);
        }
    }
    if (version > 2)
        buff.PopValue(r.scale);
    out.push_back(std::move(r));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (TaggedLayout layout : {TaggedLayout::TagVersionCount, TaggedLayout::OptionalTagVersion, TaggedLayout::TagOnly}) {
        TaggedFileReader reader;
        if (!reader.openBytes(data, static_cast<unsigned>(size), "SkillInfo", layout))
            continue;
        std::vector<Record> records;
        if (layout == TaggedLayout::TagVersionCount) {
            reader.readRecords([&](CDataReadBuff& buff) { readRecord(buff, reader.version(), records); });
        } else {
            while (reader.hasMore()) {
                const unsigned before = reader.buff().GetPos();
                readRecord(reader.buff(), reader.version(), records);
                if (reader.buff().GetPos() == before)
                    break; // a record that reads nothing would loop forever
            }
        }
    }
    return 0;
}
