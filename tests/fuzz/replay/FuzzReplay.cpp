// Runs one fuzz target on every file of its corpus, in name order, as the fuzzer would run it:
// each input in a block of exactly its size, so a read past it is caught by the sanitizers.
// Usage: fuzz_replay <target> <corpus folder>. Exit 0 when every input ran; a fault aborts.

#include "FuzzReplay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const FuzzTarget* findTarget(const char* name)
{
    for (const FuzzTarget& target : fuzzTargets())
        if (std::strcmp(target.name, name) == 0)
            return &target;
    return nullptr;
}

std::vector<fs::path> corpusFiles(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

bool runOne(const FuzzTarget& target, const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "fuzz_replay: cannot read %s\n", file.string().c_str());
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An exactly sized copy (and a non-null pointer for empty inputs, as the fuzzer passes).
    std::unique_ptr<uint8_t[]> block(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
    std::copy(bytes.begin(), bytes.end(), block.get());
    std::fprintf(stderr, "fuzz_replay: %s %s\n", target.name, file.filename().string().c_str());
    target.entry(block.get(), bytes.size());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_replay <target> <corpus folder>\n");
        return 2;
    }
    const FuzzTarget* target = findTarget(argv[1]);
    if (!target) {
        std::fprintf(stderr, "fuzz_replay: no target %s\n", argv[1]);
        return 2;
    }
    const std::vector<fs::path> files = corpusFiles(argv[2]);
    if (files.empty()) {
        std::fprintf(stderr, "fuzz_replay: the corpus %s of %s is empty\n", argv[2], argv[1]);
        return 1;
    }
    for (const fs::path& file : files)
        if (!runOne(*target, file))
            return 1;
    std::printf("fuzz_replay: %s ran %zu inputs\n", target->name, files.size());
    return 0;
}
