// chargen: draws the demo's characters as sprite sheets, so the demo ships no outside art.
//
//   chargen ASSETS_FOLDER [ACTION...]
//
// Writes ASSETS_FOLDER/chara/<resType>_<code>_<part>_<id>_<action>_<dir>.plist and .png for the
// player (body, weapon, hair, wing) and the monster in the five drawn directions, and the ground
// shadow ASSETS_FOLDER/shadow/War.png. Without actions it draws stand, wstand, run, wrun, attack,
// hit and dead.

#include "tools/chargen/CharaArt.h"

#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::fputs("Usage: chargen ASSETS_FOLDER [ACTION...]\n"
                   "Draws the demo's characters into ASSETS_FOLDER/chara and the shadow into ASSETS_FOLDER/shadow.\n",
                   argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    const std::filesystem::path assets = argv[1];
    std::vector<std::string> actions(argv + 2, argv + argc);
    if (actions.empty())
        actions = {"stand", "wstand", "run", "wrun", "attack", "hit", "dead"};
    std::error_code made;
    std::filesystem::create_directories(assets / "chara", made);
    std::filesystem::create_directories(assets / "shadow", made);
    std::string error;
    if (!chargen::writeShadow(assets / "shadow" / "War.png", error)) {
        std::fprintf(stderr, "chargen: %s\n", error.c_str());
        return 1;
    }
    for (const chargen::PartSheet& sheet : chargen::demoSheets(actions))
        if (!chargen::writeSheet(assets / "chara", sheet, error)) {
            std::fprintf(stderr, "chargen: %s\n", error.c_str());
            return 1;
        }
    return 0;
}
