/*
 * Loads a file unchanged, in binary mode, into a local string that is moved to the caller only
 * once reading has succeeded.
 */
#include "engine/audio/SoundFileReader.h"

#include <fstream>
#include <iterator>

namespace engine {

bool readSoundFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    bytes = std::move(content);
    return true;
}

} // namespace engine
