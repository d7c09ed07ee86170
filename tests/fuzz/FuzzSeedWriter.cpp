#include <cstdio>
#include <filesystem>
#include <fstream>

#include "FuzzTargets.h"

// Writes the seed corpus of every target (or of the named ones) below the given folder:
// kv2_fuzz_seeds <corpus folder> [target ...]
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder> [target ...]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    for (const SFuzzTarget& target : FuzzTargets()) {
        bool wanted = argc == 2;
        for (int i = 2; i < argc; ++i) wanted |= std::string(argv[i]) == target.name;
        if (!wanted) continue;
        std::filesystem::create_directories(root / target.name);
        for (const SFuzzSeed& seed : FuzzSeeds(target.name)) {
            std::ofstream out(root / target.name / seed.name, std::ios::binary);
            out.write(seed.bytes.data(), std::streamsize(seed.bytes.size()));
        }
    }
    return 0;
}
