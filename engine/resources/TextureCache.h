#pragma once
// The process-wide cache of textures by key (the full path from FileUtils, a pack key for packed
// files), with asynchronous loading: read, decoded and premultiplied on the loader threads, then
// handed to GL on the main thread at the start of a frame, in request order, within a per-frame
// time budget (what does not fit waits for the next frame).

#include "engine/base/LoaderPool.h"
#include "engine/base/Ref.h"
#include "engine/resources/Texture2D.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Image;

class TextureCache {
public:
    // Called on the main thread with the texture, or null when it could not be loaded.
    using Callback = std::function<void(Texture2D* texture)>;

    // Created on first use; main thread only (the loader threads work on their own state).
    static TextureCache& getInstance();
    // Waits for its loads still running, drops the rest and releases every cached texture (needs
    // the GL context).
    static void destroyInstance();

    // Loads now; the cache holds the texture (retain it to keep it past a removal). Null and one
    // log line when the file is missing or cannot be decoded.
    Texture2D* addImage(const std::string& path);
    Texture2D* addImage(Image* image, const std::string& key);

    // Reads, decodes and prepares on a loader thread; the upload and the callback run on the main
    // thread from the main-thread queue, never inside this call, in the order of the requests.
    // Requests for one key are loaded once and all their callbacks called; a texture already
    // cached is handed over at the next drain.
    void addImageAsync(const std::string& path, Callback callback);
    // Drops the callbacks still waiting for the path (the texture is still loaded and cached).
    void unbindImageAsync(const std::string& path);
    void unbindAllImageAsync();

    // Main-thread time per frame for handing finished loads to GL (upload and callbacks). At
    // least one load is handed over per frame, so a load larger than the budget still goes.
    static constexpr double DEFAULT_HAND_OVER_BUDGET_MS = 4;
    void setHandOverBudget(double milliseconds) { _handOverBudgetMs = milliseconds; }
    double getHandOverBudget() const { return _handOverBudgetMs; }
    // Requests not handed over yet, and those of them already decoded.
    size_t getWaitingLoadCount() const { return _requests.size(); }
    size_t getReadyLoadCount() const;

    // By key, or by a name that resolves to the key.
    Texture2D* getTextureForKey(const std::string& key) const;
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    // Drops the textures that only the cache still holds.
    void removeUnusedTextures();
    void removeAllTextures();
    // Drops every texture whose key contains the text (for example a picture folder). Empty text
    // matches nothing.
    void removeTexturesContaining(const std::string& text);

    size_t getTextureCount() const { return _textures.size(); }
    size_t getTotalBytes() const;
    // One line per texture (key, references, size, bytes) and a total line.
    std::string getCachedTextureInfo() const;

private:
    TextureCache();
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    struct Result;
    struct Request {
        std::string key;
        std::shared_ptr<Result> result;
    };

    std::string keyFor(const std::string& path) const;
    Texture2D* insert(const std::string& key, const Image& image);
    void request(const std::string& key, bool needsLoading);
    void scheduleHandOver();
    void handOver();
    static void handOverFor(unsigned generation);
    void finishAsync(const std::string& key, const std::shared_ptr<Image>& image);

    std::unordered_map<std::string, Texture2D*> _textures;
    // Keys being loaded asynchronously, with the callbacks still bound to them (main thread).
    std::unordered_map<std::string, std::vector<Callback>> _pending;
    // In request order; the front is handed over first.
    std::deque<Request> _requests;
    double _handOverBudgetMs = DEFAULT_HAND_OVER_BUDGET_MS;
    uint64_t _budgetFrame = 0;
    int64_t _budgetSpentMicros = 0;
    size_t _handedThisFrame = 0;
    bool _handOverScheduled = false;
    unsigned _generation;
    // Cancelled first when the cache goes: no load of this cache runs past it.
    LoaderGroup _loaders;
};

} // namespace engine
