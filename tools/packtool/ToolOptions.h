#pragma once
// The packtool command line: a command, its operands and the options that shape it.

#include "GameRes/AssetsIndex.h"

#include <optional>
#include <string>
#include <vector>

namespace packtool {

struct ToolOptions {
    std::string command;
    std::vector<std::string> operands;
    assets::SubPackTable rules; // from --subpack and --rules
    std::vector<int> present;   // --present, empty for all packs
    bool prune = false;
    bool fileList = false;
    int pack = 0; // --pack, 0 for all
    std::string md5File; // --md5: the checksums of an installed update
};

// The options, or nothing after a message on standard error.
std::optional<ToolOptions> parseCommandLine(int argc, char** argv);
// Reads "FRAGMENT TAG [SUBSTITUTE]" lines into the rules; false (with a message) on a bad line.
bool readRulesFile(const std::string& path, assets::SubPackTable& rules);

extern const char* const kUsage;

} // namespace packtool
