#pragma once
// Sound files from mono samples: 16-bit PCM WAV always, Ogg Vorbis where libvorbis was found.

#include "tools/soundgen/Synth.h"

#include <string>

namespace soundgen {

std::string encodeWav(const Sound& sound);
bool canEncodeOgg();
// Vorbis at a quality of -0.1 (smallest) to 1.0; empty when it cannot be encoded.
std::string encodeOgg(const Sound& sound, float quality = 0.4f);

// The format follows the file's extension (.wav or .ogg); false with the reason.
bool writeSoundFile(const std::string& path, const Sound& sound, std::string& error);

} // namespace soundgen
