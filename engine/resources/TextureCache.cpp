/*
 * Maps keys to textures, holding one reference to each, and loads images either at once or through
 * loader threads. An asynchronous request gets a place in _requests and its callbacks gather in
 * _pending; a loader thread decodes into a shared Result, and the main thread then uploads from
 * the front of the queue and calls back. The Result is the only state the two sides share, and its
 * ready flag publishes the image. Everything else in the cache belongs to the main thread, so it
 * has no locks.
 */
#include "engine/resources/TextureCache.h"

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/Image.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace engine {

namespace {

TextureCache* g_cache = nullptr;
// Counts the caches made so far, so a queued hand-over can tell the cache it was meant for from a
// later one.
unsigned g_generations = 0;

// A decoded image travelling from the loader thread to the main thread; released by whichever
// side drops it last, also when the main-thread queue is thrown away at exit.
std::shared_ptr<Image> shareImage(Image* image)
{
    // A shared_ptr built from a null pointer with a custom deleter still calls that deleter, hence
    // the null check.
    return std::shared_ptr<Image>(image, [](Image* p) {
        if (p)
            p->release();
    });
}

} // namespace

TextureCache& TextureCache::getInstance()
{
    if (!g_cache)
        g_cache = new TextureCache();
    return *g_cache;
}

void TextureCache::destroyInstance()
{
    delete g_cache;
    g_cache = nullptr;
}

TextureCache::TextureCache() : _generation(++g_generations) {}

// The loader writes image first and then sets ready. The main thread may read image only after it
// has seen ready as true.
struct TextureCache::Result {
    std::atomic<bool> ready{false};
    std::shared_ptr<Image> image;  // null: nothing to load, or the load failed
};

TextureCache::~TextureCache()
{
    // Loads are stopped before the containers are emptied. The textures go last and need the GL
    // context.
    _loaders.cancelAndWait();
    _requests.clear();
    _pending.clear();
    removeAllTextures();
}

std::string TextureCache::keyFor(const std::string& path) const
{
    // An unresolved path serves as its own key. addImageAsync uses the same rule, so
    // unbindImageAsync finds the entry of a missing file as well.
    const std::string full = FileUtils::getInstance().fullPathForFilename(path);
    return full.empty() ? path : full;
}

Texture2D* TextureCache::insert(const std::string& key, const Image& image)
{
    // The reference from new becomes the cache's own. The map holds raw pointers, so each erase
    // must be paired with a release, and callers look the key up first because overwriting an
    // entry would lose its reference.
    auto* texture = new Texture2D();
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    texture->setKey(key);
    _textures[key] = texture;
    return texture;
}

Texture2D* TextureCache::addImage(const std::string& path)
{
    // Different names that resolve to one file share one texture. A name that does not resolve
    // returns null even if a texture was added under that very key.
    const std::string key = FileUtils::getInstance().fullPathForFilename(path);
    if (key.empty()) {
        log("<TextureCache> cannot find %s", path.c_str());
        return nullptr;
    }
    if (auto found = _textures.find(key); found != _textures.end())
        return found->second;
    Image image;
    if (!image.initWithImageFile(key))
        return nullptr;
    return insert(key, image);
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key)
{
    if (!image || key.empty())
        return nullptr;
    // The cached texture wins; the image passed in is then ignored, even if its pixels differ.
    if (auto found = _textures.find(key); found != _textures.end())
        return found->second;
    return insert(key, *image);
}

void TextureCache::addImageAsync(const std::string& path, Callback callback)
{
    const std::string full = FileUtils::getInstance().fullPathForFilename(path);
    const std::string key = full.empty() ? path : full;
    // The entry is made even without a callback, so later requests for the key join this one.
    // Three calls before the hand-over give one load and up to three callbacks.
    auto [entry, isNew] = _pending.try_emplace(key);
    if (callback)
        entry->second.push_back(std::move(callback));
    // A missing file and a cached texture both need no loading, yet still go through the queue, so
    // the callback is not run inside this call. finishAsync tells them apart by looking in
    // _textures.
    if (isNew)
        request(key, !full.empty() && !_textures.count(key));
}

void TextureCache::request(const std::string& key, bool needsLoading)
{
    auto result = std::make_shared<Result>();
    // Queued before the load starts, which fixes its place whatever order the loads finish in.
    _requests.push_back(Request{key, result});
    if (!needsLoading) {
        // Nothing to read: answered at the next drain, in its place among the others.
        result->ready = true;
        scheduleHandOver();
        return;
    }
    // Copied so that the task captures a number and not this; the loader thread touches no member
    // of the cache.
    const unsigned generation = _generation;
    _loaders.submit([key, result, generation] {
        auto* image = new Image();
        if (image->initWithImageFile(key)) {
            // Done here so that the upload on the main thread has no alpha left to convert.
            image->premultiplyAlpha();
        } else {
            image->release();
            image = nullptr;
        }
        result->image = shareImage(image);
        // Must follow the write of image: the release store pairs with the acquire loads on the
        // main thread.
        result->ready.store(true, std::memory_order_release);
        runOnMainThread([generation] { handOverFor(generation); });
    });
}

size_t TextureCache::getReadyLoadCount() const
{
    // Also counts finished loads that are still waiting behind an unfinished one.
    return size_t(std::count_if(_requests.begin(), _requests.end(), [](const Request& request) {
        return request.result->ready.load(std::memory_order_acquire);
    }));
}

void TextureCache::scheduleHandOver()
{
    if (_handOverScheduled)
        return;
    _handOverScheduled = true;
    const unsigned generation = _generation;
    runOnMainThread([generation] { handOverFor(generation); });
}

void TextureCache::handOverFor(unsigned generation)
{
    // A completion queued by a cache that has since been destroyed belongs to nobody.
    if (g_cache && g_cache->_generation == generation)
        g_cache->handOver();
}

void TextureCache::handOver()
{
    // Cleared first, so that the loop below can schedule another hand-over.
    _handOverScheduled = false;
    // Several hand-overs can run in one drain, and they share one budget; it restarts only when
    // the drain count changes.
    if (_budgetFrame != mainThreadDrainCount()) {
        _budgetFrame = mainThreadDrainCount();
        _budgetSpentMicros = 0;
        _handedThisFrame = 0;
    }
    const auto budgetMicros = int64_t(_handOverBudgetMs * 1000);
    // Stops at the first unfinished request. If B finishes before A, B waits, and the hand-over
    // queued by A's completion delivers both.
    while (!_requests.empty() && _requests.front().result->ready.load(std::memory_order_acquire)) {
        // The time is checked before each load, not during it. With 4000 microseconds and loads
        // taking 3000, 2000 and 1000, the first two go (5000 spent) and the third waits.
        if (_handedThisFrame > 0 && _budgetSpentMicros >= budgetMicros) {
            // Spent for this frame: the rest goes at the next drain.
            scheduleHandOver();
            return;
        }
        const int64_t start = Clock::steadyMicros();
        // Taken off the queue before its callbacks run, since they may add requests.
        const Request request = std::move(_requests.front());
        _requests.pop_front();
        finishAsync(request.key, request.result->image);
        _budgetSpentMicros += Clock::steadyMicros() - start;
        ++_handedThisFrame;
    }
}

void TextureCache::finishAsync(const std::string& key, const std::shared_ptr<Image>& image)
{
    Texture2D* texture = nullptr;
    // The key may have been loaded synchronously in the meantime; that texture is used and the
    // decoded image dropped.
    if (auto found = _textures.find(key); found != _textures.end())
        texture = found->second;
    else if (image)
        texture = insert(key, *image);
    const auto entry = _pending.find(key);
    if (entry == _pending.end())
        return;
    // Callbacks are moved out and the entry erased before any runs. One that asks for the same key
    // again thus starts a new request and does not grow the list being walked.
    const std::vector<Callback> callbacks = std::move(entry->second);
    _pending.erase(entry);
    // A callback may remove the texture from the cache; the rest still get a live one.
    const RefPtr<Texture2D> keep(texture);
    for (const auto& callback : callbacks)
        callback(texture);
}

void TextureCache::unbindImageAsync(const std::string& path)
{
    // The entry itself stays, so a new request for the key joins the load already queued.
    if (auto entry = _pending.find(keyFor(path)); entry != _pending.end())
        entry->second.clear();
}

void TextureCache::unbindAllImageAsync()
{
    for (auto& entry : _pending)
        entry.second.clear();
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const
{
    // The key is tried as given first, which finds textures added under names that are not files.
    if (auto found = _textures.find(key); found != _textures.end())
        return found->second;
    const std::string full = FileUtils::getInstance().fullPathForFilename(key);
    if (auto found = _textures.find(full); !full.empty() && found != _textures.end())
        return found->second;
    return nullptr;
}

void TextureCache::removeTexture(Texture2D* texture)
{
    // Compares pointers, so it works even if setKey has changed the texture's own key. A texture
    // not in the cache is left alone.
    for (auto it = _textures.begin(); it != _textures.end(); ++it)
        if (it->second == texture) {
            _textures.erase(it);
            texture->release();
            return;
        }
}

void TextureCache::removeTextureForKey(const std::string& key)
{
    if (Texture2D* texture = getTextureForKey(key))
        removeTexture(texture);
}

void TextureCache::removeUnusedTextures()
{
    for (auto it = _textures.begin(); it != _textures.end();) {
        // A count of 1 is the cache's own reference. Code that keeps a plain pointer without
        // retaining it does not protect the texture.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeAllTextures()
{
    // Textures retained elsewhere live on, but the cache no longer knows them, so loading the same
    // key makes a second one.
    for (auto& entry : _textures)
        entry.second->release();
    _textures.clear();
}

void TextureCache::removeTexturesContaining(const std::string& text)
{
    // An empty string is found in every key and would empty the cache.
    if (text.empty())
        return;
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->first.find(text) != std::string::npos) {
            it->second->release();
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

size_t TextureCache::getTotalBytes() const
{
    size_t total = 0;
    for (const auto& entry : _textures)
        total += entry.second->getByteSize();
    return total;
}

std::string TextureCache::getCachedTextureInfo() const
{
    std::string info;
    for (const auto& [key, texture] : _textures)
        info += "\"" + key + "\" rc=" + std::to_string(texture->getReferenceCount()) +
                " id=" + std::to_string(texture->getName()) + " " + std::to_string(texture->getPixelsWide()) + " x " +
                std::to_string(texture->getPixelsHigh()) + " @ " + std::to_string(bitsPerPixel(texture->getPixelFormat())) +
                " bpp => " + std::to_string(texture->getByteSize() / 1024) + " KB\n";
    // Sizes are whole KB rounded down: a texture of 1000 bytes shows as 0 KB but still counts in
    // the total.
    const size_t total = getTotalBytes();
    char summary[128];
    std::snprintf(summary, sizeof summary, "TextureCache: %zu textures, %zu KB (%.2f MB)\n", _textures.size(),
                  total / 1024, double(total) / (1024.0 * 1024.0));
    return info + summary;
}

} // namespace engine
