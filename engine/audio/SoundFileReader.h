#pragma once
// Reads the bytes of a sound file whole, by the path the caller named.

#include <string>

namespace engine {

// False (bytes untouched) when the file cannot be opened or read.
bool readSoundFile(const std::string& path, std::string& bytes);

} // namespace engine
