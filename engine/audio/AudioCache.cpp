#include "engine/audio/AudioCache.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

#include <SDL_mixer.h>

#include <climits>

namespace engine {

namespace {

// The mixer recognises WAV, OGG and MP3 by their content, so the file name's extension is not
// trusted.
Mix_Chunk* decodeSound(const Data& bytes)
{
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        Mix_SetError("file too large");
        return nullptr;
    }
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!source)
        return nullptr;
    // The mixer does not free the source on every failure path (a file too short for any header
    // leaks it), so it is closed here either way.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(source, 0);
    SDL_RWclose(source);
    return chunk;
}

}

void AudioCache::ChunkDeleter::operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }

std::string AudioCache::keyFor(const std::string& path)
{
    if (path.empty()) {
        log("AudioEngine: empty path");
        return {};
    }
    std::string key = FileUtils::getInstance().fullPathForFilename(path);
    if (key.empty())
        log("AudioEngine: cannot find %s", path.c_str());
    return key;
}

Mix_Chunk* AudioCache::find(const std::string& key) const
{
    const auto found = _chunks.find(key);
    return found == _chunks.end() ? nullptr : found->second.get();
}

Mix_Chunk* AudioCache::decodeFile(const std::string& key)
{
    const Data bytes = FileUtils::getInstance().getDataFromFile(key);
    if (bytes.empty()) {
        log("AudioEngine: cannot read %s", key.c_str());
        return nullptr;
    }
    Mix_Chunk* chunk = decodeSound(bytes);
    if (!chunk)
        log("AudioEngine: cannot decode %s: %s", key.c_str(), Mix_GetError());
    return chunk;
}

Mix_Chunk* AudioCache::insert(const std::string& key, Mix_Chunk* chunk)
{
    std::unique_ptr<Mix_Chunk, ChunkDeleter> owned(chunk);
    if (Mix_Chunk* held = find(key))
        return held;
    if (!owned)
        return nullptr;
    return _chunks.emplace(key, std::move(owned)).first->second.get();
}

Mix_Chunk* AudioCache::load(const std::string& key)
{
    if (Mix_Chunk* held = find(key))
        return held;
    return insert(key, decodeFile(key));
}

} // namespace engine
