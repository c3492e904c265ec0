#pragma once
// Decoded sound files by full path: every file is decoded once, in the mixer's format, until dropped.

#include <map>
#include <memory>
#include <string>

struct Mix_Chunk;

namespace engine {

class AudioCache {
public:
    // The key a file is cached under: its full path through the file utilities (which also find
    // files in the asset packs); empty (logged) when there is no such file.
    static std::string keyFor(const std::string& path);

    // The decoded file, decoding it on first use; null (logged) when it cannot be read or decoded.
    Mix_Chunk* load(const std::string& key);
    // Already decoded, or null.
    Mix_Chunk* find(const std::string& key) const;
    // Any thread (the loader threads decode with it): reads and decodes the file in the open
    // device's format; null (logged) when it cannot. The caller owns the chunk.
    static Mix_Chunk* decodeFile(const std::string& key);
    // Takes the chunk (null: nothing) and returns what the cache holds for the key.
    Mix_Chunk* insert(const std::string& key, Mix_Chunk* chunk);
    // The mixer stops every channel still playing a chunk before it is freed.
    void drop(const std::string& key) { _chunks.erase(key); }
    void dropAll() { _chunks.clear(); }

private:
    struct ChunkDeleter {
        void operator()(Mix_Chunk* chunk) const;
    };
    std::map<std::string, std::unique_ptr<Mix_Chunk, ChunkDeleter>> _chunks;
};

} // namespace engine
