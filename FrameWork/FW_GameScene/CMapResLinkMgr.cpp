/*
 * Keeps one link per map id, giving a resource id and a kind, plus a separate table of
 * descriptions looked up by a numeric key. Lookups and edits work on these in-memory tables, held
 * by one shared manager, and reach disk only through the save methods. Links travel as a tagged
 * binary file of fixed-size records, descriptions as plain text with a key and one word per line.
 * Loading links replaces the whole table, while loading descriptions adds to what is there.
 */
#include "FrameWork/FW_GameScene/CMapResLinkMgr.h"

#include "engine/resources/FileUtils.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// The description file's words: whitespace-delimited, at most this many bytes.
constexpr size_t kMaxDescWordBytes = 259;

// Compares plain characters rather than using the locale, so bytes of multi-byte text are never
// taken for whitespace.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void skipSpaces(const std::string& text, size_t& pos)
{
    while (pos < text.size() && isSpace(text[pos]))
        ++pos;
}

// A decimal int32 with an optional sign, after any whitespace; false when there is none.
bool readKey(const std::string& text, size_t& pos, int32_t& key)
{
    skipSpaces(text, pos);
    size_t start = pos;
    // std::from_chars does not accept a leading plus, so it is skipped by hand. "+5" reads as 5,
    // while "+-5" keeps its plus and fails. The size test protects the look at the next character.
    if (start + 1 < text.size() && text[start] == '+' && text[start + 1] != '-')
        ++start;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), key);
    // A number outside int32 fails too, for example 2147483648; key is then left unchanged and pos
    // stays at the start of the number.
    if (error != std::errc())
        return false;
    pos = static_cast<size_t>(end - text.data());
    return true;
}

// The next word after any whitespace, cut at kMaxDescWordBytes; false when there is none.
bool readWord(const std::string& text, size_t& pos, std::string& word)
{
    skipSpaces(text, pos);
    const size_t start = pos;
    // A longer word stops at the limit with pos still inside it. asDescWord cuts to the same
    // length, so text written by SaveDescText is never split this way.
    while (pos < text.size() && !isSpace(text[pos]) && pos - start < kMaxDescWordBytes)
        ++pos;
    word.assign(text, start, pos - start);
    return !word.empty();
}

// A description the file can hold and give back: one word of at most kMaxDescWordBytes. Spaces
// would end it early and lose every entry after it, so they are written as '_'.
std::string asDescWord(std::string text)
{
    for (char& c : text)
        if (isSpace(c))
            c = '_';
    if (text.size() > kMaxDescWordBytes)
        text.resize(kMaxDescWordBytes);
    return text;
}

} // namespace

CMapResLinkMgr* CMapResLinkMgr::instance()
{
    // Built on the first call and shared by all callers, who must not delete it.
    static CMapResLinkMgr manager;
    return &manager;
}

void CMapResLinkMgr::LoadDataFile()
{
    const engine::Data bytes = engine::FileUtils::getInstance().getDataFromFile(kFilePath);
    LoadFromBytes(bytes.data(), static_cast<unsigned>(bytes.size()));
}

DataFileResult CMapResLinkMgr::LoadFromBytes(const void* data, unsigned size)
{
    // Cleared before the tag is checked, so rejected data leaves the table empty rather than
    // holding the old links.
    _links.clear();
    TaggedFileReader file;
    if (!file.openBytes(data, size, kFileTag))
        return DataFileResult::Rejected;
    // Each record is one fixed 12-byte block; a block cut short at the end is no link at all.
    const int read = file.readRecords([&](CDataReadBuff& buff) {
        ResLinkInfo info;
        if (buff.Read(&info, sizeof info, 1))
            _links[info.mapId] = info;
    });
    return file.resultAfter(read);
}

CDataWriteBuff CMapResLinkMgr::SaveToBytes() const
{
    TaggedFileWriter file(kFileTag, kNewestVersion, getDataNum());
    for (const auto& [mapId, info] : _links)
        file.buff().Write(&info, sizeof info, 1);
    // The buffer belongs to the local writer, so it takes an explicit move to avoid a copy on
    // return.
    return std::move(file.buff());
}

bool CMapResLinkMgr::SaveDataFile() const { return SaveToBytes().SaveToFile(kFilePath); }

void CMapResLinkMgr::getResLink(int mapId, int& resId, int& kind) const
{
    const auto found = _links.find(mapId);
    if (found == _links.end()) {
        // For an unknown map only resId is set, to 0, and kind keeps the caller's value; test
        // resId before using kind.
        resId = 0;
        return;
    }
    resId = found->second.resId;
    kind = found->second.kind;
}

bool CMapResLinkMgr::AddResLink(int mapId, int resId, int kind)
{
    // Does not overwrite: a map that already has a link keeps it and the call returns false.
    return _links.emplace(mapId, ResLinkInfo{mapId, resId, kind}).second;
}

bool CMapResLinkMgr::RemoveResLink(int mapId, int resId)
{
    const auto found = _links.find(mapId);
    // resId 0 matches any link. With map 5 linked to 20, removing (5, 0) or (5, 20) succeeds and
    // (5, 7) returns false.
    if (found == _links.end() || (resId != 0 && resId != found->second.resId))
        return false;
    _links.erase(found);
    return true;
}

void CMapResLinkMgr::getMapIDByResID(int resId, int& count, int* mapIds) const
{
    // count is the array's capacity on entry and the number of ids written on return. With three
    // matches and a count of 2, two ids are written and count stays 2. A null array or a negative
    // count gives 0.
    const int capacity = mapIds ? count : 0;
    count = 0;
    for (const auto& [mapId, info] : _links) {
        if (count >= capacity)
            break;
        if (info.resId == resId)
            mapIds[count++] = mapId;
    }
}

void CMapResLinkMgr::getMapIDByResID(int resId, int& count, std::vector<int>& mapIds) const
{
    // No more maps can match than there are links, so a huge count does not cause a huge
    // allocation and a negative one gives an empty vector. The last step trims it to the ids
    // found.
    mapIds.assign(static_cast<size_t>(std::clamp(count, 0, getDataNum())), 0);
    getMapIDByResID(resId, count, mapIds.data());
    mapIds.resize(static_cast<size_t>(count));
}

void CMapResLinkMgr::getMapInfoByOrder(int i, int& mapId, int& resId, int& kind, std::string& mapDesc,
                                       std::string& resDesc) const
{
    // Outputs are reset first, so an order out of range leaves zeros and empty strings.
    mapId = resId = kind = 0;
    mapDesc.clear();
    resDesc.clear();
    if (i < 0 || i >= getDataNum())
        return;
    const ResLinkInfo& info = std::next(_links.begin(), i)->second;
    mapId = info.mapId;
    resId = info.resId;
    kind = info.kind;
    mapDesc = GetMapDesc(info.mapId);
    resDesc = GetResDesc(info.resId);
}

int32_t CMapResLinkMgr::mapDescKey(int mapId)
{
    // Added as unsigned so that a large map id wraps around instead of causing signed overflow,
    // which is undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(mapId) + static_cast<uint32_t>(kMapDescKeyOffset));
}

std::string CMapResLinkMgr::description(int key) const
{
    const auto found = _descriptions.find(key);
    return found != _descriptions.end() ? found->second : std::string();
}

void CMapResLinkMgr::LoadDescText(const std::string& text)
{
    size_t pos = 0;
    int32_t key = 0;
    std::string word;
    // Stops at the first pair that cannot be read and keeps the entries before it. A repeated key
    // takes the later text.
    while (readKey(text, pos, key) && readWord(text, pos, word))
        _descriptions[key] = word;
}

std::string CMapResLinkMgr::SaveDescText() const
{
    std::string text;
    for (const auto& [key, desc] : _descriptions) {
        // The stored text is not changed, only its written form: "old town" is saved as "old_town"
        // and comes back that way after a reload.
        const std::string word = asDescWord(desc);
        // An empty description would make the reader take the next line's key for its text.
        if (!word.empty())
            text += std::to_string(key) + " " + word + "\n";
    }
    return text;
}

void CMapResLinkMgr::LoadDescFile()
{
    std::ifstream in(kDescFilePath, std::ios::binary);
    // A file that cannot be opened leaves the current descriptions as they are.
    if (!in)
        return;
    std::ostringstream text;
    text << in.rdbuf();
    LoadDescText(text.str());
}

bool CMapResLinkMgr::SaveDescFile() const
{
    // Opening with trunc discards the old contents before anything is written.
    std::ofstream out(kDescFilePath, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    const std::string text = SaveDescText();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Flushing before the test makes a write error that was still buffered show in the result,
    // instead of being lost when the stream closes.
    return static_cast<bool>(out.flush());
}
