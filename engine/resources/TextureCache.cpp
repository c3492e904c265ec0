#include "engine/resources/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/Image.h"

#include <cstdio>

namespace engine {

namespace {

TextureCache* g_cache = nullptr;
unsigned g_generations = 0;

// A decoded image travelling from the loader thread to the main thread; released by whichever
// side drops it last, also when the main-thread queue is thrown away at exit.
std::shared_ptr<Image> shareImage(Image* image)
{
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

TextureCache::~TextureCache()
{
    {
        std::lock_guard lock(_queueMutex);
        _quit = true;
        _queue.clear();
    }
    _queueReady.notify_all();
    if (_loader.joinable())
        _loader.join();
    _pending.clear();
    removeAllTextures();
}

std::string TextureCache::keyFor(const std::string& path) const
{
    const std::string full = FileUtils::getInstance().fullPathForFilename(path);
    return full.empty() ? path : full;
}

Texture2D* TextureCache::insert(const std::string& key, const Image& image)
{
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
    if (auto found = _textures.find(key); found != _textures.end())
        return found->second;
    return insert(key, *image);
}

void TextureCache::addImageAsync(const std::string& path, Callback callback)
{
    const std::string full = FileUtils::getInstance().fullPathForFilename(path);
    const std::string key = full.empty() ? path : full;
    auto [entry, isNew] = _pending.try_emplace(key);
    if (callback)
        entry->second.push_back(std::move(callback));
    if (!isNew)
        return;
    if (full.empty() || _textures.count(key)) {
        // Nothing to read: answer at the next drain like any other completion.
        const unsigned generation = _generation;
        runOnMainThread([generation, key] { deliver(generation, key, nullptr); });
        return;
    }
    startLoaderThread();
    {
        std::lock_guard lock(_queueMutex);
        _queue.push_back(key);
    }
    _queueReady.notify_one();
}

void TextureCache::startLoaderThread()
{
    if (!_loader.joinable())
        _loader = std::thread([this] { loaderLoop(); });
}

void TextureCache::loaderLoop()
{
    for (;;) {
        std::string key;
        {
            std::unique_lock lock(_queueMutex);
            _queueReady.wait(lock, [this] { return _quit || !_queue.empty(); });
            if (_quit)
                return;
            key = std::move(_queue.front());
            _queue.pop_front();
        }
        auto* image = new Image();
        if (!image->initWithImageFile(key)) {
            image->release();
            image = nullptr;
        }
        std::shared_ptr<Image> decoded = shareImage(image);
        const unsigned generation = _generation;
        runOnMainThread([generation, key, decoded] { deliver(generation, key, decoded); });
    }
}

void TextureCache::deliver(unsigned generation, const std::string& key, const std::shared_ptr<Image>& image)
{
    // A completion queued by a cache that has since been destroyed belongs to nobody.
    if (g_cache && g_cache->_generation == generation)
        g_cache->finishAsync(key, image);
}

void TextureCache::finishAsync(const std::string& key, const std::shared_ptr<Image>& image)
{
    Texture2D* texture = nullptr;
    if (auto found = _textures.find(key); found != _textures.end())
        texture = found->second;
    else if (image)
        texture = insert(key, *image);
    const auto entry = _pending.find(key);
    if (entry == _pending.end())
        return;
    const std::vector<Callback> callbacks = std::move(entry->second);
    _pending.erase(entry);
    // A callback may remove the texture from the cache; the rest still get a live one.
    const RefPtr<Texture2D> keep(texture);
    for (const auto& callback : callbacks)
        callback(texture);
}

void TextureCache::unbindImageAsync(const std::string& path)
{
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
    if (auto found = _textures.find(key); found != _textures.end())
        return found->second;
    const std::string full = FileUtils::getInstance().fullPathForFilename(key);
    if (auto found = _textures.find(full); !full.empty() && found != _textures.end())
        return found->second;
    return nullptr;
}

void TextureCache::removeTexture(Texture2D* texture)
{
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
    for (auto& entry : _textures)
        entry.second->release();
    _textures.clear();
}

void TextureCache::removeTexturesContaining(const std::string& text)
{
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
    const size_t total = getTotalBytes();
    char summary[128];
    std::snprintf(summary, sizeof summary, "TextureCache: %zu textures, %zu KB (%.2f MB)\n", _textures.size(),
                  total / 1024, double(total) / (1024.0 * 1024.0));
    return info + summary;
}

} // namespace engine
