#pragma once
// Sound files the audio tests make: PCM WAV always, OGG and MP3 where their encoder is installed.

#include <string>

namespace soundfixtures {

enum class Wave { Sine, Square };

struct Tone {
    double seconds = 0.2;
    int rate = 44100;
    int channels = 1;
    double amplitude = 0.5;
    Wave wave = Wave::Sine;
};

std::string makeWav(const Tone& tone, int bitsPerSample = 16);
bool canMakeOgg();
bool canMakeMp3();
// Empty when the encoder is not installed. MP3 files are always mono.
std::string makeOgg(const Tone& tone);
std::string makeMp3(const Tone& tone);

} // namespace soundfixtures
