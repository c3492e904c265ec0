#pragma once
// The process-wide cache of textures by key (the full path from FileUtils, a pack key for packed
// files), with asynchronous loading: read and decoded on one loader thread, uploaded on the main thread.

#include "engine/base/Ref.h"
#include "engine/resources/Texture2D.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace engine {

class Image;

class TextureCache {
public:
    // Called on the main thread with the texture, or null when it could not be loaded.
    using Callback = std::function<void(Texture2D* texture)>;

    // Created on first use; main thread only (the loader thread works on its own state).
    static TextureCache& getInstance();
    // Stops the loader thread and releases every cached texture (needs the GL context).
    static void destroyInstance();

    // Loads now; the cache holds the texture (retain it to keep it past a removal). Null and one
    // log line when the file is missing or cannot be decoded.
    Texture2D* addImage(const std::string& path);
    Texture2D* addImage(Image* image, const std::string& key);

    // Reads and decodes on the loader thread; the upload and the callback run on the main thread
    // from the main-thread queue, never inside this call. Requests for one key are loaded once and
    // all their callbacks called; a texture already cached is handed over at the next drain.
    void addImageAsync(const std::string& path, Callback callback);
    // Drops the callbacks still waiting for the path (the texture is still loaded and cached).
    void unbindImageAsync(const std::string& path);
    void unbindAllImageAsync();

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

    std::string keyFor(const std::string& path) const;
    Texture2D* insert(const std::string& key, const Image& image);
    void startLoaderThread();
    void loaderLoop();
    void finishAsync(const std::string& key, const std::shared_ptr<Image>& image);
    static void deliver(unsigned generation, const std::string& key, const std::shared_ptr<Image>& image);

    std::unordered_map<std::string, Texture2D*> _textures;
    // Keys being loaded asynchronously, with the callbacks still bound to them (main thread).
    std::unordered_map<std::string, std::vector<Callback>> _pending;

    std::thread _loader;
    std::mutex _queueMutex;
    std::condition_variable _queueReady;
    std::deque<std::string> _queue;
    bool _quit = false;
    unsigned _generation;
};

} // namespace engine
