#pragma once
// Checks of sound files before they reach the decoder, which trusts the sizes a file declares.

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

// For a RIFF file (WAV): every chunk must lie inside the file, so a chunk that claims more bytes
// than there are cannot make the decoder allocate its claim. Other formats pass unchanged.
// False, with the reason in `problem`, when a chunk runs past the end.
bool riffChunksFit(const uint8_t* data, size_t size, std::string& problem);

} // namespace engine
