/*
 * Computes mono samples from waveforms and parses the text form of tunes. Tones, clicks and tunes
 * share appendTone, which samples the waveform, scales it by the volume and applies the envelope
 * its caller passes in. parseNotes turns text into the notes that tune plays, with parseNoteName
 * supplying each frequency.
 */
#include "tools/soundgen/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace soundgen {

namespace {

// Fade length at each end of a sound; at 22050 frames a second it spans about 110 frames.
constexpr double kEdgeSeconds = 0.005;
// A click therefore falls to about e^-6, or 0.0025 of its level, by its end.
constexpr double kClickDecay = 6.0; // e-foldings over the click's length

double waveAt(Waveform wave, double phase)
{
    // Keeps the fraction of the phase, so 2.25 cycles reads as 0.25. There the triangle is at 0;
    // it runs from -1 at the start of a cycle to 1 at its middle.
    const double cycle = phase - std::floor(phase);
    switch (wave) {
    case Waveform::Sine: return std::sin(2.0 * M_PI * cycle);
    case Waveform::Square: return cycle < 0.5 ? 1.0 : -1.0;
    case Waveform::Triangle: return 1.0 - 4.0 * std::abs(cycle - 0.5);
    }
    return 0;
}

// A negative length counts as 0. Rounds to the nearest frame: 0.25 s at 22050 is 5512.5 and gives
// 5513.
size_t framesOf(double seconds, int rate) { return size_t(std::lround(std::max(seconds, 0.0) * rate)); }

// Linear fade over the first and last few milliseconds.
double edgeGain(size_t frame, size_t frames, int rate)
{
    const double edge = kEdgeSeconds * rate;
    const double fromStart = double(frame);
    // Needs frame < frames, as the subtraction is unsigned. The first and last frames get a gain
    // of 0.
    const double toEnd = double(frames - 1 - frame);
    return std::min({1.0, fromStart / edge, toEnd / edge});
}

template <typename Envelope>
void appendTone(std::vector<float>& out, const ToneShape& shape, int rate, Envelope envelope)
{
    const size_t frames = framesOf(shape.seconds, rate);
    out.reserve(out.size() + frames);
    for (size_t i = 0; i < frames; ++i) {
        // A frequency of 0 still appends silent frames, which is how a rest takes up its time.
        const double value = shape.frequency > 0 ? waveAt(shape.wave, shape.frequency * double(i) / rate) : 0.0;
        out.push_back(float(value * shape.volume * envelope(i, frames)));
    }
}

// 0 to 11 from C, or -1.
int semitoneOf(char letter)
{
    static const int semitones[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    return letter >= 'A' && letter <= 'G' ? semitones[letter - 'A'] : -1;
}

bool parseNoteName(const std::string& name, double& frequency)
{
    if (name == "R") {
        frequency = 0;
        return true;
    }
    if (name.size() < 2 || semitoneOf(name[0]) < 0)
        return false;
    int semitone = semitoneOf(name[0]);
    size_t at = 1;
    // The semitone may leave 0 to 11 here, and the octave sum below absorbs it: Cb4 becomes -1 and
    // ends up as note 59, the same as B3.
    if (name[at] == '#' || name[at] == 'b')
        semitone += name[at++] == '#' ? 1 : -1;
    // Catches a name such as "C#" that stops before its octave.
    if (at >= name.size())
        return false;
    char* end = nullptr;
    const long octave = std::strtol(name.c_str() + at, &end, 10);
    if (*end != '\0' || octave < 0 || octave > 9)
        return false;
    // MIDI numbering, 12 to an octave with A4 at 69. A4 gives 12 * 5 + 9 = 69 and so 440 Hz; C4
    // gives 60 and about 261.6 Hz.
    const int midi = 12 * (int(octave) + 1) + semitone;
    frequency = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

} // namespace

Sound tone(const ToneShape& shape, int rate)
{
    Sound sound{rate, {}};
    appendTone(sound.samples, shape, rate, [rate](size_t i, size_t n) { return edgeGain(i, n, rate); });
    return sound;
}

Sound click(const ToneShape& shape, int rate)
{
    Sound sound{rate, {}};
    appendTone(sound.samples, shape, rate, [rate](size_t i, size_t n) {
        // The edge fade still applies on top of the decay, so that the start and the cut at the
        // end stay smooth.
        return std::exp(-kClickDecay * double(i) / double(n)) * edgeGain(i, n, rate);
    });
    return sound;
}

Sound tune(const std::vector<Note>& notes, double volume, Waveform wave, int rate)
{
    Sound sound{rate, {}};
    for (const Note& note : notes) {
        const ToneShape shape{note.frequency, note.seconds, volume, wave};
        // Each note starts its waveform afresh and fades at both ends, so neighbouring notes meet
        // at silence.
        appendTone(sound.samples, shape, rate, [rate](size_t i, size_t n) { return edgeGain(i, n, rate); });
    }
    return sound;
}

bool parseNotes(const std::string& text, std::vector<Note>& notes, std::string& error)
{
    std::istringstream words(text);
    std::string word;
    // Earlier contents are dropped at once; after a failure the vector holds the notes read before
    // the bad word.
    notes.clear();
    while (words >> word) {
        const size_t colon = word.find(':');
        Note note;
        char* end = nullptr;
        const std::string length = colon == std::string::npos ? "" : word.substr(colon + 1);
        note.seconds = std::strtod(length.c_str(), &end);
        // The colon is tested before the name is cut out with it. Writing the length test as a
        // negation also rejects NaN.
        if (colon == std::string::npos || length.empty() || *end != '\0' || !(note.seconds > 0) ||
            !parseNoteName(word.substr(0, colon), note.frequency)) {
            error = "bad note '" + word + "' (expected NAME:SECONDS, for example C4:0.25 or R:0.5)";
            return false;
        }
        notes.push_back(note);
    }
    if (notes.empty()) {
        error = "no notes";
        return false;
    }
    return true;
}

bool parseWaveform(const std::string& name, Waveform& wave)
{
    if (name == "sine")
        wave = Waveform::Sine;
    else if (name == "square")
        wave = Waveform::Square;
    else if (name == "triangle")
        wave = Waveform::Triangle;
    else
        return false;
    return true;
}

} // namespace soundgen
