#pragma once
// The gameclient command line: what to run, where to store, how many frames, and scripted input.

#include <optional>
#include <string>
#include <vector>

namespace desktop {

struct ScriptedTouch {
    int frame = 0;     // the touch begins at this frame and ends at the next
    float x = 0, y = 0; // window pixels from the top-left corner
};

struct Options {
    std::string package;          // folder or zip archive of the application package
    std::string storage;          // the device storage folder (downloads, packs, records, logs)
    int frames = 0;               // 0: until the window closes or the game ends
    std::optional<double> dt;     // fixed time step for every frame
    bool fast = false;            // frames back to back instead of at the frame interval
    bool headless = false;
    int width = 1280, height = 720;
    std::string screenshot;       // PNG written after each screenshot frame ("{frame}": its number)
    std::vector<int> screenshotFrames; // none: the last frame (or the first when frames is 0)
    bool autoplay = false;        // the game plays itself and a summary of the run is printed
    std::vector<ScriptedTouch> touches;
    bool verbose = false;         // every log line on the console, not only warnings and errors
    bool checkDisplay = false;    // only tell (by the exit status) whether a window can be opened
    bool help = false;
};

struct ParseResult {
    Options options;
    std::string error; // empty when the command line was valid
};

// defaults: the package and storage used when the command line names none.
ParseResult parseCommandLine(const std::vector<std::string>& args, const Options& defaults);
std::string usageText();
// The per-user data folder: $XDG_DATA_HOME/gameclient, else ~/.local/share/gameclient.
std::string defaultStorageFolder();
// True when a window can be opened (an X11 or Wayland display is named).
bool displayAvailable();

} // namespace desktop
