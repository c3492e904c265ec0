/*
 * Keeps a table of parallax backgrounds and turns the chosen one into sprites on a single display
 * layer. Init fills the table from the data file and makes the layer; choosing a background then
 * clears the layer and builds its sprites from the records. The table and the layer have separate
 * lives: Release empties the first, ClearParallaxLayer drops the second. Nothing here refreshes
 * the sprites when a record is edited, so a change shows once the background is chosen again.
 */
#include "FrameWork/FW_Effect/CParallaxDataMgr.h"

#include "FrameWork/FW_Effect/ParallaxLayer.h"
#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/FW_Effect/WritableDataFile.h"
#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"

#include <iterator>
#include <memory>

namespace {

std::unique_ptr<CParallaxDataMgr> g_parallaxMgr;

constexpr int kDisplayLayer = 2;
// Sprite i of a background carries tag kFirstTag + i.
constexpr int kFirstTag = 100;

// Records hold percentages as whole numbers: 50 and 100 become (0.5, 1.0).
engine::Vec2 percentPair(int x, int y) { return engine::Vec2(float(x) / 100.0f, float(y) / 100.0f); }

} // namespace

CParallaxDataMgr* CParallaxDataMgr::getInstance()
{
    if (!g_parallaxMgr)
        g_parallaxMgr = std::make_unique<CParallaxDataMgr>();
    return g_parallaxMgr.get();
}

void CParallaxDataMgr::destroyInstance() { g_parallaxMgr.reset(); }

// The layer is taken off through CLayerManager, so that manager must still be usable when this
// runs.
CParallaxDataMgr::~CParallaxDataMgr() { ClearParallaxLayer(); }

bool CParallaxDataMgr::Init()
{
    const bool loaded = LoadDataFile();
    // The layer is made even when loading failed; the result speaks for the file alone.
    GetParallaxLayer();
    return loaded;
}

bool CParallaxDataMgr::LoadDataFile()
{
    m_table.clear();
    TaggedFileReader file;
    if (!file.open(parallaxinfo::kFilePath, parallaxinfo::kFileTag))
        return false;
    if (parallaxinfo::readTable(file, m_table) != DataFileResult::Complete)
        engine::log("<CParallaxDataMgr> %s is cut short; the backgrounds read are kept", parallaxinfo::kFilePath);
    return true;
}

bool CParallaxDataMgr::SaveDataFile() const
{
    return saveToWritableFolder(parallaxinfo::writeTable(m_table), parallaxinfo::kFilePath);
}

void CParallaxDataMgr::Release() { m_table.clear(); }

ParallaxLayer* CParallaxDataMgr::GetParallaxLayer()
{
    if (!m_layer) {
        m_layer = ParallaxLayer::create();
        // This reference keeps m_layer valid even if the display lets go of it; ClearParallaxLayer
        // gives it back.
        m_layer->retain();
        CLayerManager::instance()->AddToLayer(kDisplayLayer, m_layer, 0);
    }
    return m_layer;
}

void CParallaxDataMgr::SetParallaxLayerData(const ParallaxData* data)
{
    ParallaxLayer* layer = GetParallaxLayer();
    // Returning before the clear leaves the sprites on show in place. An unknown id given to
    // SetParallaxLayerDataByIndex ends here too.
    if (!data)
        return;
    layer->clearAllSprite();
    const std::vector<ParallaxNodeData>& sprites = data->sprites;
    for (size_t i = 0; i < sprites.size(); ++i) {
        const ParallaxNodeData& record = sprites[i];
        const int order = static_cast<int>(i);
        engine::Sprite* sprite =
            layer->addSprite(parallaxinfo::kTextureFolder + record.texture, order,
                             percentPair(record.ratioX, record.ratioY),
                             engine::Vec2(float(record.offsetX), float(record.offsetY)), kFirstTag + order);
        if (!sprite) {
            engine::log("<CParallaxDataMgr> background %d: no texture %s, sprite %d skipped", data->id,
                        record.texture.c_str(), record.id);
            // Order and tag follow the position in the list, so a skipped sprite leaves a gap:
            // without the second of three, tags 100 and 102 remain.
            continue;
        }
        sprite->setAnchorPoint(percentPair(record.anchorX, record.anchorY));
        sprite->setScale(float(record.scale) / 100.0f);
    }
}

void CParallaxDataMgr::SetParallaxLayerDataByIndex(int id) { SetParallaxLayerData(GetParallaxData(id)); }

bool CParallaxDataMgr::ClearParallaxLayer()
{
    if (!m_layer)
        return false;
    m_layer->clearAllSprite();
    if (m_layer->getParent())
        CLayerManager::instance()->RemoveFromLayer(kDisplayLayer, m_layer);
    m_layer->release();
    m_layer = nullptr;
    return true;
}

// The table keeps ownership; the pointer is good until the entry is deleted, replaced or reloaded.
ParallaxData* CParallaxDataMgr::GetParallaxData(int id) const
{
    const auto found = m_table.find(id);
    return found == m_table.end() ? nullptr : found->second.get();
}

bool CParallaxDataMgr::IsParallaxDataExsit(int id) const { return m_table.contains(id); }

ParallaxData* CParallaxDataMgr::ToolGetParallaxDataByOrder(int n) const
{
    if (n < 0 || n >= GetParallaxDataNum())
        return nullptr;
    return std::next(m_table.begin(), n)->second.get();
}

void CParallaxDataMgr::AddDefaultData(int id, const std::string& name)
{
    if (m_table.contains(id))
        return;
    auto data = std::make_unique<ParallaxData>();
    data->id = id;
    data->name = name;
    m_table.emplace(id, std::move(data));
}

void CParallaxDataMgr::SetParallaxData(int id, const ParallaxData* data)
{
    // Copied before the erase because data may point at the very entry being replaced, which the
    // erase destroys.
    auto copy = data ? std::make_unique<ParallaxData>(*data) : nullptr;
    m_table.erase(id);
    if (!copy)
        return;
    copy->id = id;
    m_table.emplace(id, std::move(copy));
}

void CParallaxDataMgr::DeleteParallaxData(int id) { m_table.erase(id); }
