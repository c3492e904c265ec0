/*
 * Keeps the list of every kind the tool knows and searches it by name, or by the tag string that
 * opens a binary file.
 */
#include "tools/datatool/DataKinds.h"

#include "FrameWork/FW_Util/DataReadBuff.h"

namespace datatool {

const std::vector<const DataKind*>& dataKinds()
{
    // Holds addresses, not copies, so a kind has to live as long as this list, as a static inside
    // its function does. A kind left out here cannot be found by name or tag.
    static const std::vector<const DataKind*> kinds{&skillInfoKind(), &bevTreeInfoKind(), &dungeonInfoKind(),
                                                    &storyInfoKind(), &resLinkInfoKind(), &fpsInfoKind(),
                                                    &effInfoKind(),
                                                    &blockInfoKind(), &tileExKind(),
                                                    &advEffInfoKind(), &parallaxInfoKind(),
                                                    &unitInfoKind()};
    return kinds;
}

const DataKind* findKind(const std::string& name)
{
    for (const DataKind* kind : dataKinds())
        if (name == kind->name)
            return kind;
    return nullptr;
}

const DataKind* kindOfBinary(const void* data, unsigned size)
{
    CDataReadBuff buff(data, size);
    std::string tag;
    buff.PopString(tag);
    return findKind(tag);
}

} // namespace datatool
