#include "engine/audio/AudioCache.h"

#include "engine/audio/SoundFileReader.h"
#include "engine/base/Log.h"

#include <SDL_mixer.h>

#include <climits>

namespace engine {

namespace {

// The mixer recognises WAV, OGG and MP3 by their content, so the file name's extension is not
// trusted.
Mix_Chunk* decodeSound(const std::string& bytes)
{
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) {
        Mix_SetError(bytes.empty() ? "empty file" : "file too large");
        return nullptr;
    }
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!source)
        return nullptr;
    return Mix_LoadWAV_RW(source, 1);
}

}

void AudioCache::ChunkDeleter::operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }

Mix_Chunk* AudioCache::load(const std::string& path)
{
    if (auto found = _chunks.find(path); found != _chunks.end())
        return found->second.get();
    std::string bytes;
    if (!readSoundFile(path, bytes)) {
        log("AudioEngine: cannot read %s", path.c_str());
        return nullptr;
    }
    Mix_Chunk* chunk = decodeSound(bytes);
    if (!chunk) {
        log("AudioEngine: cannot decode %s: %s", path.c_str(), Mix_GetError());
        return nullptr;
    }
    _chunks.emplace(path, std::unique_ptr<Mix_Chunk, ChunkDeleter>(chunk));
    return chunk;
}

void AudioCache::drop(const std::string& path) { _chunks.erase(path); }

} // namespace engine
