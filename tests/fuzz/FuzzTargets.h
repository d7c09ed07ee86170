#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The project's fuzz targets: one entry point per family of file readers, fed with raw bytes. Each catches
// the errors the readers document (std::runtime_error and the project's exceptions derived from it) and
// answers critical-error boxes with Ignore, so only crashes, undefined behaviour, leaks, hangs and unbounded
// allocations are findings. Used by the libFuzzer programs (KV2_FUZZ=ON) and by the corpus replay test.
// The targets share one temporary home and working folder per process; one thread.
struct SFuzzTarget {
    const char* name;
    void (*run)(const std::uint8_t* data, std::size_t size);
};

const std::vector<SFuzzTarget>& FuzzTargets();
// Null when no target has the name.
const SFuzzTarget* FindFuzzTarget(const std::string& name);

// Tears down the game-world singletons a map leaves behind.
void FuzzDestroyWorld();

// Seed files of a target (a name and the bytes), written by the project's writers and tests/support.
struct SFuzzSeed {
    std::string name;
    std::string bytes;
};
std::vector<SFuzzSeed> FuzzSeeds(const std::string& target);
