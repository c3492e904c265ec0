#pragma once
// Draws simple multi-part characters (body, weapon, hair, wing) for the five drawn directions and
// a set of actions, as sprite sheets with property lists named the way the render object looks
// them up: <resType>_<code>_<part>_<id>_<action>_<dir>.plist and .png, frames <name>_NNN.png.

#include <filesystem>
#include <string>
#include <vector>

namespace chargen {

// The frame size and where the feet stand in it (the resource's reference point).
inline constexpr int kFrameWidth = 128;
inline constexpr int kFrameHeight = 128;
inline constexpr int kSpotX = 64;
inline constexpr int kSpotY = 112;
inline constexpr int kDrawnDirs[] = {2, 3, 6, 8, 9};

struct PartSheet {
    std::string resType; // "player", "npc", "monster", "boss"
    unsigned long code;
    std::string part;    // "body", "weapon", "hair", "wing"
    unsigned long id;
    std::string action;  // "stand", "wrun", ...
    int dir;

    std::string name() const;
};

// The frame count an action is drawn with.
int frameCount(const std::string& action);

// Writes the sheet's picture and property list into folder; false (with a message) on failure.
bool writeSheet(const std::filesystem::path& folder, const PartSheet& sheet, std::string& error);

// The demo's characters: a player (code 1000 with body, weapon and hair 5, wing 1) and a monster
// (code 1200, body 1), each for the given actions and every drawn direction.
std::vector<PartSheet> demoSheets(const std::vector<std::string>& actions);

// The ground shadow under every character.
bool writeShadow(const std::filesystem::path& file, std::string& error);

} // namespace chargen
