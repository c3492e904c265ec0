#pragma once
// The background image queue: images loaded one after another through the engine's asynchronous
// texture loading, with progress and completion calls to the scripts.

#include "engine/resources/TextureCache.h"

#include <cstdint>
#include <string>
#include <vector>

class CAsynMgr {
public:
    static CAsynMgr* getInstance();
    // Forgets the queue; completions still on their way to it are then ignored.
    static void destroyInstance();

    // Refused (false) while a forced load runs; otherwise appended, also to a running load.
    bool addImage(const std::string& path);
    // Ignored while a load runs unless forced; an empty queue finishes at once.
    void startLoad(int callback, bool force);
    // Empties the queue and ends a running load without calling back; the image already handed
    // to the engine still arrives in the texture cache, but no longer in the queue.
    void clearLoadqueue();
    // No load is running.
    bool isLoaded() const { return !m_loading; }
    // The progress callback gets (index from 0, queue length, path) after each image; a finished
    // load clears it, so the scripts set it before each load.
    void setProcessLuaFunc(int callback) { m_processHandler = callback; }
    void handleProcess(int index, const std::string& path);
    // Ends the load: empties the queue, clears both callbacks and calls the completion callback.
    void handleFinish();
    // The completion of the image being loaded (null when it could not be loaded).
    void onLoad(engine::Texture2D* texture);
    // One image outside the queue.
    void asynLoadImage(const std::string& path);
    void asynLoadImage(const std::string& path, engine::TextureCache::Callback callback);

    const std::vector<std::string>& getQueue() const { return m_images; }
    size_t getIndex() const { return m_index; }
    bool isForced() const { return m_forced; }

private:
    CAsynMgr() = default;
    // Hands the image at the index to the engine; images that do not exist are reported and
    // skipped at once, without recursion, until one goes to the engine or the queue ends.
    void loadCurrent();
    // Reports the image at the index and moves on; false when nothing is left to load.
    bool finishCurrent(engine::Texture2D* texture);
    static void deliver(unsigned generation, engine::Texture2D* texture);

    std::vector<std::string> m_images;
    size_t m_index = 0;
    bool m_loading = false;
    bool m_forced = false;
    int64_t m_startTime = 0;
    int64_t m_endTime = 0;
    int m_finishHandler = -1;
    int m_processHandler = -1;
    // Names the running load (new at each start); a completion of an earlier load, cleared or
    // ended, or of a destroyed manager, no longer matches.
    unsigned m_generation = 0;
};
