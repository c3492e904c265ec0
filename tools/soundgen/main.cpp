// soundgen: writes tones, clicks and short tunes as WAV or Ogg Vorbis files (the demo's music and
// interface sounds are made with it at build time).

#include "tools/soundgen/SoundFile.h"
#include "tools/soundgen/Synth.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

// Turns a command line into one sound file. parseArguments sorts the words into command, output
// and options, makeSound checks the option values and synthesizes the samples in memory, and
// writeSoundFile encodes and saves them. Functions that can fail return false and leave their
// message in a shared error string, which main prints. Mistakes in the arguments exit with 2,
// while a failure to encode or write exits with 1.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "Usage: soundgen <command> <output.wav|output.ogg> [options]\n"
    "\n"
    "Commands:\n"
    "  tone   a steady tone\n"
    "  click  a short tap that decays to silence\n"
    "  tune   notes one after another (--notes)\n"
    "  --help, -h  shows this text\n"
    "\n"
    "Options:\n"
    "  --freq HZ        frequency of a tone or click (tone 440, click 1800)\n"
    "  --seconds S      length of a tone or click (tone 1, click 0.04)\n"
    "  --volume V       0 to 1 (0.5)\n"
    "  --wave W         sine, square or triangle (sine)\n"
    "  --rate HZ        sample rate (22050)\n"
    "  --notes TEXT     the tune: NAME:SECONDS words, e.g. \"C4:0.25 E4:0.25 R:0.25\" (A4 = 440 Hz)\n"
    "  --repeat N       plays the notes N times (1)\n"
    "\n"
    "The format follows the output's extension; .ogg needs a soundgen built with libvorbis.\n"
    "Exit status: 0 on success, 1 when the file cannot be made, 2 on a usage error.\n";

// Options are kept as raw text under their full name, dashes included; when one is given twice,
// the last value wins.
struct Arguments {
    std::string command;
    std::string output;
    std::map<std::string, std::string> options;
};

int usageError(const std::string& message)
{
    std::cerr << "soundgen: " << message << "\n(soundgen --help shows the usage)\n";
    return kExitUsage;
}

bool parseArguments(int argc, char** argv, Arguments& args, std::string& error)
{
    static const char* const known[] = {"--freq", "--seconds", "--volume", "--wave", "--rate", "--notes", "--repeat"};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options may stand before, between or after the command and output. --help is let through
        // here so that it can take the command's place, as -h does with its single dash.
        if (arg.rfind("--", 0) == 0 && arg != "--help") {
            if (std::find(std::begin(known), std::end(known), arg) == std::end(known)) {
                error = "unknown option " + arg;
                return false;
            }
            // Every known option takes a value, so the next word is consumed whatever it looks
            // like: in "--volume --rate", "--rate" is the volume's value and is later refused as a
            // number.
            if (++i >= argc) {
                error = arg + " needs a value";
                return false;
            }
            args.options[arg] = argv[i];
        } else if (args.command.empty()) {
            args.command = arg;
        } else if (args.output.empty()) {
            args.output = arg;
        } else {
            error = "more than one output: " + arg;
            return false;
        }
    }
    return true;
}

// The option as a number in [low, high], or the fallback when it is not given.
bool numberOption(const Arguments& args, const std::string& name, double fallback, double low, double high,
                  double& value, std::string& error)
{
    const auto found = args.options.find(name);
    if (found == args.options.end()) {
        value = fallback;
        return true;
    }
    char* end = nullptr;
    value = std::strtod(found->second.c_str(), &end);
    // The whole text must be a number, so "0.5x" is refused. The range test is negated so that
    // NaN, which fails both comparisons, is refused too.
    if (found->second.empty() || *end != '\0' || !(value >= low && value <= high)) {
        error = name + " must be a number from " + std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    return true;
}

bool makeSound(const Arguments& args, soundgen::Sound& sound, std::string& error)
{
    const bool isClick = args.command == "click";
    double frequency, seconds, volume, rate, repeat;
    // All the numbers are checked for each command, even those it does not use, and the first bad
    // one stops the chain with its message. The limits also keep the later conversions of rate and
    // repeat to int in range; a fraction is dropped, so a rate of 22050.9 becomes 22050.
    if (!numberOption(args, "--freq", isClick ? 1800 : 440, 1, 20000, frequency, error) ||
        !numberOption(args, "--seconds", isClick ? 0.04 : 1, 0.001, 600, seconds, error) ||
        !numberOption(args, "--volume", 0.5, 0, 1, volume, error) ||
        !numberOption(args, "--rate", 22050, 8000, 96000, rate, error) ||
        !numberOption(args, "--repeat", 1, 1, 1000, repeat, error))
        return false;
    soundgen::Waveform wave = soundgen::Waveform::Sine;
    if (args.options.count("--wave") && !soundgen::parseWaveform(args.options.at("--wave"), wave)) {
        error = "--wave must be sine, square or triangle";
        return false;
    }
    const soundgen::ToneShape shape{frequency, seconds, volume, wave};
    if (args.command == "tone") {
        sound = soundgen::tone(shape, int(rate));
    } else if (isClick) {
        sound = soundgen::click(shape, int(rate));
    } else {
        // Whatever is not a tone or click is treated as a tune, so main must have refused unknown
        // commands before this.
        std::vector<soundgen::Note> notes;
        // A missing --notes is passed on as empty text, which parseNotes refuses with "no notes".
        if (!soundgen::parseNotes(args.options.count("--notes") ? args.options.at("--notes") : "", notes, error))
            return false;
        std::vector<soundgen::Note> repeated;
        // Repeats the notes rather than the finished samples: two notes with --repeat 3 become a
        // tune of six, each shaped on its own.
        for (int n = 0; n < int(repeat); ++n)
            repeated.insert(repeated.end(), notes.begin(), notes.end());
        sound = soundgen::tune(repeated, volume, wave, int(rate));
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Arguments args;
    std::string error;
    if (!parseArguments(argc, argv, args, error))
        return usageError(error);
    // Must come before the checks below, since a request for help names no output. Running without
    // a command shows the same text but counts as a usage error.
    if (args.command.empty() || args.command == "--help" || args.command == "-h") {
        std::cout << kUsage;
        return args.command.empty() ? kExitUsage : 0;
    }
    // Checked before any synthesis, because makeSound does not tell an unknown command from a
    // tune.
    if (args.command != "tone" && args.command != "click" && args.command != "tune")
        return usageError("unknown command " + args.command);
    if (args.output.empty())
        return usageError("no output file");
    soundgen::Sound sound;
    if (!makeSound(args, sound, error))
        return usageError(error);
    // The arguments were accepted by now, so a failure here gets the other exit status and no hint
    // about the usage. An output ending other than .wav or .ogg is also reported here.
    if (!soundgen::writeSoundFile(args.output, sound, error)) {
        std::cerr << "soundgen: " << error << "\n";
        return kExitFailed;
    }
    return 0;
}
