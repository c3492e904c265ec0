#pragma once
// Base of objects that want one texture loaded in the background and a call when it is ready.

#include <memory>
#include <string>

namespace engine {
class Texture2D;
}

class CAsynLoader {
public:
    CAsynLoader();
    // A loader destroyed before its texture arrives is simply not called.
    virtual ~CAsynLoader();
    CAsynLoader(const CAsynLoader&) = delete;
    CAsynLoader& operator=(const CAsynLoader&) = delete;

    // Calls onLoad at once when the texture is cached, otherwise on the main thread once the
    // engine's loader thread has read it.
    void load(const std::string& path);
    // The texture, or null when it could not be loaded.
    virtual void onLoad(engine::Texture2D* texture) = 0;

    const std::string& getFullPath() const { return m_fullPath; }

protected:
    std::string m_fullPath;

private:
    // Shared with the pending completions so that they can tell whether the loader still exists.
    std::shared_ptr<CAsynLoader*> m_self;
};
