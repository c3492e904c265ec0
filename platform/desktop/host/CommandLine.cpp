/*
 * Turns the argument list into an Options value or one error message, and reads the environment
 * for the storage folder and the named display. parseCommandLine starts from the caller's
 * defaults, walks the arguments once and passes values to small parsers that accept a text only
 * when it is used up to its end. Rules that span several options are checked after the walk,
 * because options may come in any order. The first failure ends the parse, and nothing here prints
 * or opens a window.
 */
#include "platform/desktop/host/CommandLine.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace desktop {

namespace {

// Succeeds only when the whole text is one decimal number that fits an int. Empty text, a leading
// space or plus sign, and overflow all fail. For "12a" the result is false although out already
// holds 12, so callers must not use out after a failure.
bool parseInt(const std::string& text, int& out)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool parseDouble(const std::string& text, double& out)
{
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so comparing end with the end of the text
    // rejects "0.5s". Empty text needs its own test, since there end equals both the start and the
    // end.
    return !text.empty() && end == text.c_str() + text.size();
}

bool parseSize(const std::string& text, int& width, int& height)
{
    // Splits at the first lowercase x: "1280x720" gives 1280 and 720, while "1280x720x2" fails
    // because "720x2" is not a whole number. Both sides must lie between 1 and 16384.
    const auto x = text.find('x');
    return x != std::string::npos && parseInt(text.substr(0, x), width) && parseInt(text.substr(x + 1), height) &&
           width > 0 && height > 0 && width <= 16384 && height <= 16384;
}

// FRAME:X,Y
bool parseTouch(const std::string& text, ScriptedTouch& touch)
{
    // For "30:640,360" the colon is at 2 and the comma at 6, so the pieces are "30", three
    // characters from 3 ("640") and the rest from 7 ("360"). The comma is searched from the colon
    // on, so one before it is not taken as the separator.
    const auto colon = text.find(':');
    const auto comma = text.find(',', colon == std::string::npos ? 0 : colon);
    if (colon == std::string::npos || comma == std::string::npos)
        return false;
    double x = 0, y = 0;
    // Frames count from 1, as in the frame loop, so 0 is rejected. The coordinates are not
    // compared with the window size here.
    if (!parseInt(text.substr(0, colon), touch.frame) || touch.frame < 1 ||
        !parseDouble(text.substr(colon + 1, comma - colon - 1), x) || !parseDouble(text.substr(comma + 1), y))
        return false;
    touch.x = float(x);
    touch.y = float(y);
    return true;
}

} // namespace

ParseResult parseCommandLine(const std::vector<std::string>& args, const Options& defaults)
{
    ParseResult result{defaults, {}};
    Options& o = result.options;
    // Returns a copy of the result with the message set. The options read so far stay in it, so a
    // caller has to look at error before using them.
    auto fail = [&](const std::string& message) {
        result.error = message;
        return result;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument as the value and moves i onto it, so the loop does not read it
        // again as an option. Returns false when the option was the last argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string v;
        // Help only sets a flag and the walk goes on, so a wrong option after it still gives an
        // error.
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--fast") {
            o.fast = true;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--check-display") {
            o.checkDisplay = true;
        } else if (arg == "--verbose") {
            o.verbose = true;
        } else if (arg == "--autoplay") {
            o.autoplay = true;
        } else if (arg == "--package") {
            if (!value(o.package))
                return fail("--package needs a folder or zip archive");
        } else if (arg == "--storage") {
            if (!value(o.storage))
                return fail("--storage needs a folder");
        } else if (arg == "--frames") {
            if (!value(v) || !parseInt(v, o.frames) || o.frames < 0)
                return fail("--frames needs a count of 0 or more");
        } else if (arg == "--dt") {
            // Parsed into a local because o.dt is an optional: it stays empty without --dt, and
            // that is how the frame loop knows to use its own timing.
            double dt = 0;
            if (!value(v) || !parseDouble(v, dt) || dt <= 0 || dt > 10)
                return fail("--dt needs a time step in seconds (above 0, at most 10)");
            o.dt = dt;
        } else if (arg == "--size") {
            if (!value(v) || !parseSize(v, o.width, o.height))
                return fail("--size needs WIDTHxHEIGHT in pixels, for example 1280x720");
        } else if (arg == "--screenshot") {
            if (!value(o.screenshot))
                return fail("--screenshot needs a file name");
        } else if (arg == "--screenshot-frame") {
            int frame = 0;
            if (!value(v) || !parseInt(v, frame) || frame < 1)
                return fail("--screenshot-frame needs a frame number of 1 or more");
            // Repeats are kept here; "--screenshot-frame 5" given twice counts as two entries in
            // the {frame} check below.
            o.screenshotFrames.push_back(frame);
        } else if (arg == "--touch") {
            ScriptedTouch touch;
            if (!value(v) || !parseTouch(v, touch))
                return fail("--touch needs FRAME:X,Y (frame from 1, window pixels from the top-left)");
            o.touches.push_back(touch);
        } else {
            return fail("unknown option: " + arg);
        }
    }
    if (!o.screenshotFrames.empty() && o.screenshot.empty())
        return fail("--screenshot-frame needs --screenshot");
    // With --frames 100, frame 120 would never be drawn and is refused now. With 0 the run has no
    // fixed end, so any frame number passes.
    for (int frame : o.screenshotFrames) {
        if (o.frames > 0 && frame > o.frames)
            return fail("--screenshot-frame is after the last frame");
    }
    // Without {frame} every capture would get the same file name and a later picture would replace
    // the earlier one.
    if (o.screenshotFrames.size() > 1 && o.screenshot.find("{frame}") == std::string::npos)
        return fail("several --screenshot-frame need {frame} in the --screenshot name");
    return result;
}

// Written by hand apart from the parser and Options: a new option, a changed default such as
// 1280x720 or a new exit status has to be changed here too.
std::string usageText()
{
    return "Usage: gameclient [options]\n"
           "Runs the game: in a window where a display exists, headless otherwise.\n"
           "\n"
           "  --package DIR|ZIP     the application package (default: the demo package)\n"
           "  --storage DIR         the device storage folder: downloads, asset packs, version\n"
           "                        records, logs (default: $XDG_DATA_HOME/gameclient or\n"
           "                        ~/.local/share/gameclient)\n"
           "  --frames N            run N frames, then shut down as at process exit\n"
           "                        (0, the default: until the window closes or the game ends)\n"
           "  --dt SECONDS          give every frame this time step (default: the real time)\n"
           "  --fast                run frames back to back instead of at the frame interval\n"
           "  --headless            draw off-screen, with no window\n"
           "  --size WxH            frame size in pixels (default 1280x720)\n"
           "  --screenshot FILE     write the frame as a PNG picture; {frame} in the name\n"
           "                        becomes the frame's number\n"
           "  --screenshot-frame N  a frame to capture (default: the last one); may be given\n"
           "                        several times\n"
           "  --autoplay            the game plays itself (its scripts see the environment\n"
           "                        variable GAMECLIENT_AUTOPLAY=1), and a summary of the run\n"
           "                        is printed at the end: frames, average and worst frame time\n"
           "                        (frames that wrote a screenshot are not timed)\n"
           "  --touch FRAME:X,Y     a tap at window pixels from the top-left: it begins at FRAME\n"
           "                        and ends at the next; may be given several times\n"
           "  --verbose             show every log line on the console, not only warnings and\n"
           "                        errors\n"
           "  --check-display       only check that a window can be opened: exit status 0 when\n"
           "                        it can, 1 when not\n"
           "  --help                show this text\n"
           "\n"
           "Script output (print) goes to standard output. The whole log goes to gameclient.log in\n"
           "the storage folder; the console shows its warnings and errors.\n"
           "\n"
           "Exit status:\n"
           "  0  a normal end: the frames ran, the window closed, the game ended itself, or\n"
           "     SIGINT or SIGTERM stopped it (the game shuts down in order either way)\n"
           "  1  the game could not start or failed: the package or storage folder is unusable,\n"
           "     the launcher script is missing or does not run, a screenshot was not written\n"
           "  2  a wrong command line\n";
}

// A variable that is set but empty counts as unset. With neither one usable, the folder is
// relative to the working directory.
std::string defaultStorageFolder()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/gameclient";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/gameclient";
    return "gameclient-data";
}

// Looks only at the environment and does not contact the display, so opening a window can still
// fail after a true result.
bool displayAvailable()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

} // namespace desktop
