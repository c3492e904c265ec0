/*
 * Resolves a path and passes its texture to onLoad, either straight from the cache or through an
 * asynchronous load. The pending callback holds only a weak reference to m_self, which expires
 * with the loader.
 */
#include "FrameWork/FW_Loader/CAsynLoader.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/TextureCache.h"

CAsynLoader::CAsynLoader() : m_self(std::make_shared<CAsynLoader*>(this)) {}

CAsynLoader::~CAsynLoader() = default;

void CAsynLoader::load(const std::string& path)
{
    m_fullPath = engine::FileUtils::getInstance().fullPathForFilename(path);
    auto& textures = engine::TextureCache::getInstance();
    if (engine::Texture2D* texture = textures.getTextureForKey(m_fullPath)) {
        onLoad(texture);
        return;
    }
    engine::log("<===CAsynLoader::load===>Load Image without preload: %s", m_fullPath.c_str());
    const std::weak_ptr<CAsynLoader*> self = m_self;
    // An empty resolved path falls back to the name as given.
    textures.addImageAsync(m_fullPath.empty() ? path : m_fullPath, [self](engine::Texture2D* texture) {
        if (const auto loader = self.lock())
            (*loader)->onLoad(texture);
    });
}
