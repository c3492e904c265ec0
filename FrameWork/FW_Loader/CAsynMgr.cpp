/*
 * Loads a queue of images one after another and reports progress and the end to script callbacks.
 * startLoad requests the first image; each arrival comes through deliver and onLoad to
 * finishCurrent, which reports it and moves m_index on, and loadCurrent then requests the next
 * until handleFinish resets the queue. Every run gets its own generation number, so a texture
 * requested by an earlier run is not counted in a later one.
 */
#include "FrameWork/FW_Loader/CAsynMgr.h"

#include "FrameWork/FW_Loader/CLoadMgr.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/script/ScriptCall.h"

#include <memory>

namespace {

std::unique_ptr<CAsynMgr> g_asynMgr;
// Kept outside the manager so that numbers go on rising when it is destroyed and made again.
unsigned g_generations = 0;

void logOutOfRange() { engine::log("<=== CAsynMgr::onLoad ===>index out of range!"); }

} // namespace

CAsynMgr* CAsynMgr::getInstance()
{
    if (!g_asynMgr)
        g_asynMgr.reset(new CAsynMgr());
    return g_asynMgr.get();
}

void CAsynMgr::destroyInstance() { g_asynMgr.reset(); }

bool CAsynMgr::addImage(const std::string& path)
{
    // Only a forced load closes the queue; images added during an unforced one are loaded in the
    // same run.
    if (m_loading && m_forced)
        return false;
    m_images.push_back(path);
    return true;
}

void CAsynMgr::startLoad(int callback, bool force)
{
    if (m_loading && !force)
        return;
    // Forcing during a running load does not restart it: it swaps the finish callback and closes
    // the queue.
    m_forced = force;
    m_finishHandler = callback;
    if (m_loading)
        return;
    m_startTime = engine::Clock::nowMs();
    if (m_images.empty()) {
        handleFinish();
        return;
    }
    m_loading = true;
    m_generation = ++g_generations;
    loadCurrent();
}

// Does not call the finish callback. A texture still on its way is then turned away by onLoad, or
// by deliver if a new run has begun.
void CAsynMgr::clearLoadqueue()
{
    m_images.clear();
    m_index = 0;
    m_loading = false;
    m_forced = false;
}

void CAsynMgr::handleProcess(int index, const std::string& path)
{
    engine::callScriptHandler(m_processHandler, index, int(m_images.size()), std::string_view(path));
}

void CAsynMgr::handleFinish()
{
    m_endTime = engine::Clock::nowMs();
    engine::log("CAsynAddImages:total time--%ld", long(m_endTime - m_startTime));
    m_images.clear();
    m_index = 0;
    m_processHandler = -1;
    m_loading = false;
    m_forced = false;
    // Cleared before the call, so that a load the callback starts keeps its own callback.
    const int finish = m_finishHandler;
    m_finishHandler = -1;
    engine::callScriptHandler(finish);
}

void CAsynMgr::onLoad(engine::Texture2D* texture)
{
    if (!m_loading || m_index >= m_images.size()) {
        logOutOfRange();
        return;
    }
    if (finishCurrent(texture))
        loadCurrent();
}

bool CAsynMgr::finishCurrent(engine::Texture2D* texture)
{
    // Copied because the progress callback may clear m_images while the path is in use.
    const std::string path = m_images[m_index];
    if (texture)
        engine::log(">>asyn load: %s", path.c_str());
    else
        engine::log("<=== CAsynMgr::onLoad ===>cannot found:%s", path.c_str());
    const unsigned generation = m_generation;
    handleProcess(int(m_index), path);
    // The progress callback may have cleared the queue or ended the load itself.
    if (generation != m_generation || !m_loading)
        return false;
    if (++m_index < m_images.size())
        return true;
    handleFinish();
    return false;
}

void CAsynMgr::loadCurrent()
{
    // Missing files are reported with a null texture and passed over in this loop, without
    // recursion; a file that exists ends it, and deliver carries on from there.
    do {
        const std::string& path = m_images[m_index];
        if (CLoadMgr::getInstance()->IsFileExist(path)) {
            const unsigned generation = m_generation;
            engine::TextureCache::getInstance().addImageAsync(
                path, [generation](engine::Texture2D* texture) { deliver(generation, texture); });
            return;
        }
    } while (finishCurrent(nullptr));
}

void CAsynMgr::deliver(unsigned generation, engine::Texture2D* texture)
{
    if (g_asynMgr && g_asynMgr->m_generation == generation)
        g_asynMgr->onLoad(texture);
    else
        logOutOfRange();
}

void CAsynMgr::asynLoadImage(const std::string& path) { asynLoadImage(path, nullptr); }

void CAsynMgr::asynLoadImage(const std::string& path, engine::TextureCache::Callback callback)
{
    engine::TextureCache::getInstance().addImageAsync(path, std::move(callback));
}
