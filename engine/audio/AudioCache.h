#pragma once
// Decoded sound files by path: every file is decoded once, in the mixer's format, until dropped.

#include <map>
#include <memory>
#include <string>

struct Mix_Chunk;

namespace engine {

class AudioCache {
public:
    // The decoded file, decoding it on first use; null (logged) when it cannot be read or decoded.
    Mix_Chunk* load(const std::string& path);
    bool contains(const std::string& path) const { return _chunks.count(path) != 0; }
    // The mixer stops every channel still playing a chunk before it is freed.
    void drop(const std::string& path);
    void dropAll() { _chunks.clear(); }

private:
    struct ChunkDeleter {
        void operator()(Mix_Chunk* chunk) const;
    };
    std::map<std::string, std::unique_ptr<Mix_Chunk, ChunkDeleter>> _chunks;
};

} // namespace engine
