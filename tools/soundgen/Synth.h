#pragma once
// Mono sounds made from plain waveforms: tones, clicks and tunes of notes.

#include <string>
#include <vector>

namespace soundgen {

enum class Waveform { Sine, Square, Triangle };

// Samples in -1..1 at `rate` frames per second.
struct Sound {
    int rate = 22050;
    std::vector<float> samples;
    double seconds() const { return rate > 0 ? double(samples.size()) / rate : 0.0; }
};

struct ToneShape {
    double frequency = 440.0;
    double seconds = 1.0;
    double volume = 0.5;
    Waveform wave = Waveform::Sine;
};

// A note of a tune; a frequency of 0 is a rest.
struct Note {
    double frequency = 0;
    double seconds = 0;
};

// Begins and ends within a few milliseconds so that it does not pop.
Sound tone(const ToneShape& shape, int rate);
// A short tap: the tone decays exponentially to silence over its length.
Sound click(const ToneShape& shape, int rate);
// The notes one after another, each shaped like a tone.
Sound tune(const std::vector<Note>& notes, double volume, Waveform wave, int rate);

// "C4:0.25 F#4:0.25 Bb3:0.5 R:0.25": a note name (letter, optional # or b, octave; A4 = 440 Hz) or
// R for a rest, a colon, and the length in seconds. False with the reason for anything else.
bool parseNotes(const std::string& text, std::vector<Note>& notes, std::string& error);
bool parseWaveform(const std::string& name, Waveform& wave);

} // namespace soundgen
