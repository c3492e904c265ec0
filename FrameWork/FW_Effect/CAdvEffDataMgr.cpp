/*
 * Holds the table of compositions that the advanced effects play, keyed by id. Init fills it from
 * the data file, after which lookups hand out plain pointers into it while the table keeps shared
 * ownership. The editing calls add, remove and save entries in that same table.
 */
#include "FrameWork/FW_Effect/CAdvEffDataMgr.h"

#include "FrameWork/FW_Effect/WritableDataFile.h"
#include "engine/base/Log.h"

#include <iterator>

namespace {

// What the timeline cannot run is logged once here, not every frame it is met.
void logUnrunnableControls(const AdvEffData& data)
{
    for (size_t n = 0; n < data.nodes.size(); ++n) {
        const AdvEffNodeData& node = data.nodes[n];
        for (size_t c = 0; c < node.ctrls.size(); ++c) {
            const AdvEffNodeCtrlData& ctrl = node.ctrls[c];
            // The type is tested first, so a control gets one message at most. A node duration of
            // 0 makes its controls instant whatever their percentages are.
            if (ctrl.type < AE_CTRL_MOVE || ctrl.type > AE_CTRL_ROTATE)
                engine::log("<CAdvEffDataMgr> effect %d node %zu control %zu: unknown type %d, ignored", data.id, n,
                            c, ctrl.type);
            else if (ctrl.end <= ctrl.start || node.base.duration <= 0)
                engine::log("<CAdvEffDataMgr> effect %d node %zu control %zu takes no time, set at once", data.id, n,
                            c);
        }
    }
}

} // namespace

bool CAdvEffDataMgr::Init() { return LoadDataFile(); }

bool CAdvEffDataMgr::LoadDataFile()
{
    // Cleared before the file is opened, so a failed load leaves an empty table rather than the
    // old compositions.
    m_table.clear();
    TaggedFileReader file;
    if (!file.open(adveffinfo::kFilePath, adveffinfo::kFileTag))
        return false;
    // A short read is logged but still returns true: the compositions read so far stay usable.
    if (adveffinfo::readTable(file, m_table) != DataFileResult::Complete)
        engine::log("<CAdvEffDataMgr> %s is cut short: %d of %d compositions read", adveffinfo::kFilePath,
                    GetDataNum(), file.count());
    for (const auto& [id, data] : m_table)
        logUnrunnableControls(*data);
    return true;
}

bool CAdvEffDataMgr::SaveDataFile() const
{
    return saveToWritableFolder(adveffinfo::writeTable(m_table), adveffinfo::kFilePath);
}

void CAdvEffDataMgr::Release() { m_table.clear(); }

AdvEffData* CAdvEffDataMgr::GetData(int id) const
{
    // The pointer is not an owning one. CAdvEffect takes its own shared reference to outlive a
    // removal from the table.
    const auto found = m_table.find(id);
    return found == m_table.end() ? nullptr : found->second.get();
}

bool CAdvEffDataMgr::IsDataExsit(int id) const { return m_table.contains(id); }

AdvEffData* CAdvEffDataMgr::ToolGetDataByOrder(int n) const
{
    if (n < 0 || n >= GetDataNum())
        return nullptr;
    return std::next(m_table.begin(), n)->second.get();
}

void CAdvEffDataMgr::AddDefaultData(int id)
{
    if (m_table.contains(id))
        return;
    // Shared ownership is required here: CAdvEffect gets its reference through weak_from_this.
    auto data = std::make_shared<AdvEffData>();
    data->id = id;
    m_table.emplace(id, std::move(data));
}

void CAdvEffDataMgr::DeleteData(int id) { m_table.erase(id); }
