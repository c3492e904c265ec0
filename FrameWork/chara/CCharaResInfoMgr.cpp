/*
 * Answers drawing questions about character resources from three maps of frame rates, part scales
 * and reference points, with fixed defaults where no entry fits. The Gen functions pack the
 * resource and action details into integer keys, and getters and setters must build them the same
 * way to meet. The first getInstance fills the maps from the file. Loading and saving share one
 * layout, frame rates, then scales, then points, so a change to one side needs the same change on
 * the other.
 */
#include "FrameWork/chara/CCharaResInfoMgr.h"

#include "engine/resources/FileUtils.h"

#include <memory>

namespace {

std::unique_ptr<CCharaResInfoMgr>& instanceSlot()
{
    static std::unique_ptr<CCharaResInfoMgr> instance;
    return instance;
}

// The attack and skill scales may be kept under their first variant only.
constexpr int kAttackAction = 5;
constexpr int kSkillAction = 6;
constexpr int kVariantBase = 100;

// Reads a section of `count` entries after its int32 count; stops at the end of the data, so a
// damaged count cannot make it loop. False when the section came up short.
template <typename ReadEntry>
bool readSection(CDataReadBuff& buff, ReadEntry&& readEntry)
{
    int32_t count = 0;
    buff.PopValue(count);
    // A zero or negative count reads nothing.
    for (int32_t i = 0; i < count && buff.GetRemainSize() > 0 && !buff.HadShortRead(); ++i)
        readEntry(buff);
    return !buff.HadShortRead();
}

template <typename Map, typename WriteEntry>
void writeSection(CDataWriteBuff& buff, const Map& entries, WriteEntry&& writeEntry)
{
    // The count is written as int32 because readSection expects that width. The maps are sorted by
    // key, so equal contents give the same order of entries.
    buff.WriteValue(static_cast<int32_t>(entries.size()));
    for (const auto& [key, value] : entries)
        writeEntry(buff, key, value);
}

} // namespace

CCharaResInfoMgr* CCharaResInfoMgr::getInstance()
{
    auto& instance = instanceSlot();
    if (!instance) {
        instance = std::make_unique<CCharaResInfoMgr>();
        // The result is not looked at: without a usable file the getters simply answer with their
        // defaults.
        instance->LoadFPSInfo();
    }
    return instance.get();
}

void CCharaResInfoMgr::destroyInstance() { instanceSlot().reset(); }

void CCharaResInfoMgr::LoadFPSInfo()
{
    const engine::Data bytes = engine::FileUtils::getInstance().getDataFromFile(kFilePath);
    LoadFromBytes(bytes.data(), static_cast<unsigned>(bytes.size()));
}

DataFileResult CCharaResInfoMgr::LoadFromBytes(const void* data, unsigned size)
{
    _fps.clear();
    TaggedFileReader file;
    if (!file.openBytes(data, size, kFileTag))
        return DataFileResult::Rejected;
    CDataReadBuff& buff = file.buff();
    const int read = file.readRecords([&](CDataReadBuff& in) {
        int32_t key = 0, fps = 0;
        in.PopValue(key);
        in.PopValue(fps);
        // A record cut off in the middle is not stored, so no key gets a half-read value.
        if (!in.HadShortRead())
            _fps[key] = fps;
    });
    DataFileResult result = file.resultAfter(read);
    // The later sections start where the records end, so after an incomplete read their position
    // is unknown and they are not tried.
    if (result != DataFileResult::Complete)
        return result;
    bool whole = true;
    // A version 1 file ends here and still counts as complete.
    if (file.version() > 1)
        whole = readSection(buff, [&](CDataReadBuff& in) {
            int64_t key = 0;
            int32_t percent = 0;
            in.PopValue(key);
            in.PopValue(percent);
            if (!in.HadShortRead())
                _scales[key] = percent;
        });
    // The points follow the scales directly, so they can be found only if the scales were read
    // whole.
    if (whole && file.version() > 2)
        whole = readSection(buff, [&](CDataReadBuff& in) {
            int64_t key = 0;
            float x = 0, y = 0;
            in.PopValue(key);
            in.PopValue(x);
            in.PopValue(y);
            if (!in.HadShortRead())
                _spots[key] = {x, y};
        });
    // Entries read before the data broke off stay in the maps even when the result is Truncated.
    return whole ? DataFileResult::Complete : DataFileResult::Truncated;
}

CDataWriteBuff CCharaResInfoMgr::SaveToBytes() const
{
    // The newest version is written even if there are no scales or points; their sections then
    // consist of a count of 0.
    TaggedFileWriter file(kFileTag, kNewestVersion, static_cast<int>(_fps.size()));
    CDataWriteBuff& buff = file.buff();
    for (const auto& [key, fps] : _fps) {
        buff.WriteValue(key);
        buff.WriteValue(fps);
    }
    writeSection(buff, _scales, [](CDataWriteBuff& out, int64_t key, int32_t percent) {
        out.WriteValue(key);
        out.WriteValue(percent);
    });
    writeSection(buff, _spots, [](CDataWriteBuff& out, int64_t key, engine::Vec2 spot) {
        out.WriteValue(key);
        out.WriteValue(spot.x);
        out.WriteValue(spot.y);
    });
    // buff is a reference into file, so a plain return would not move it.
    return std::move(buff);
}

bool CCharaResInfoMgr::SaveFPSInfo() const { return SaveToBytes().SaveToFile(kFilePath); }

int32_t CCharaResInfoMgr::GenFPSID(int resType, unsigned long resCode, int action)
{
    // For example, resType 1, code 2 and action 5 give 0x10002005. Higher bits are cut off, so
    // codes 2 and 65538 share a key. A resType of 8 to 15 sets the top bit and makes the signed
    // key negative.
    const uint32_t key = static_cast<uint32_t>(resType) << 28 | (static_cast<uint32_t>(resCode) & 0xFFFF) << 12 |
                         (static_cast<uint32_t>(action) & 0xFFF);
    return static_cast<int32_t>(key);
}

int64_t CCharaResInfoMgr::GenSpotID(int resType, unsigned long resCode)
{
    // Action 0 fills the unused low bits, so one point serves all actions of the resource.
    return GenFPSID(resType, resCode, 0);
}

int64_t CCharaResInfoMgr::GenScaleID(int resType, unsigned long resCode, int part, int partId, int action, int dir)
{
    // With part id 1, part 2 and direction 3 the high word is 0x123; above the low word 0x10002005
    // that makes 0x12310002005.
    const int32_t low = GenFPSID(resType, resCode, action);
    // A low word with its top bit set spreads into the high word, as the key always did.
    const uint32_t high = low < 0 ? 0xFFFFFFFFu
                                  : (static_cast<uint32_t>(partId) & 0xF) << 8 |
                                        (static_cast<uint32_t>(part) & 0xF) << 4 | (static_cast<uint32_t>(dir) & 0xF);
    return static_cast<int64_t>(static_cast<uint64_t>(high) << 32 | static_cast<uint32_t>(low));
}

int CCharaResInfoMgr::GetActionFPS(int action, int resType, unsigned long resCode) const
{
    // Type 0 with code 0 is the key of the defaults themselves, so a search for a special would
    // only repeat the one below.
    if (resType != 0 || resCode != 0) {
        const auto special = _fps.find(GenFPSID(resType, resCode, action));
        if (special != _fps.end())
            return special->second;
    }
    const auto found = _fps.find(GenFPSID(0, 0, action));
    return found != _fps.end() ? found->second : kDefaultFPS;
}

// Specials already stored are not compared again, so one that equals the new default stays.
void CCharaResInfoMgr::SetActionFPS(int action, int fps) { _fps[GenFPSID(0, 0, action)] = fps; }

void CCharaResInfoMgr::SetSpecialFPS(int resType, unsigned long resCode, int action, int fps)
{
    const int32_t key = GenFPSID(resType, resCode, action);
    // Once erased, the resource follows later changes of the default. With no default stored the
    // comparison is against 10, so a special of 10 is erased too. Type 0 with code 0 is left out
    // because it would be compared with itself, and setting its present value again would erase
    // it.
    if ((resType != 0 || resCode != 0) && fps == GetActionFPS(action, 0, 0))
        _fps.erase(key);
    else
        _fps[key] = fps;
}

int CCharaResInfoMgr::GetResScale(int resType, unsigned long resCode, int part, int partId, int action,
                                  int dir) const
{
    auto found = _scales.find(GenScaleID(resType, resCode, part, partId, action, dir));
    // Only when the exact entry is missing, action 5 is looked up as 5 * 100 + 1 = 501 and action
    // 6 as 601.
    if (found == _scales.end() && (action == kAttackAction || action == kSkillAction))
        found = _scales.find(GenScaleID(resType, resCode, part, partId, action * kVariantBase + 1, dir));
    return found != _scales.end() ? found->second : kDefaultScalePercent;
}

void CCharaResInfoMgr::SetResScale(int resType, unsigned long resCode, int part, int partId, int action, int dir,
                                   int percent)
{
    // A value of 100 is stored too, and for actions 5 and 6 it keeps GetResScale from falling back
    // to the variant's entry.
    _scales[GenScaleID(resType, resCode, part, partId, action, dir)] = percent;
}

engine::Vec2 CCharaResInfoMgr::GetResSpot(int resType, unsigned long resCode) const
{
    const auto found = _spots.find(GenSpotID(resType, resCode));
    return found != _spots.end() ? found->second : engine::Vec2(kDefaultSpotX, kDefaultSpotY);
}

void CCharaResInfoMgr::SetResSpot(int resType, unsigned long resCode, engine::Vec2 point)
{
    _spots[GenSpotID(resType, resCode)] = point;
}
