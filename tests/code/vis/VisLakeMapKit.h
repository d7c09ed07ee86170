#pragma once

// The lake seed map of the map_open fuzz target, as the editor opens it, and the same map with the ground
// height field's metric size (the two floats after its sample counts) made tiny: the open that left a freed
// terrain visual listening to its world.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "FmtChunkFile.h"

// The map file (without the target's selector byte).
inline std::string VisLakeMap() {
    std::ifstream in(KV2_FUZZ_CORPUS "/map_open/lake_map", std::ios::binary);
    const std::string input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (input.size() < 2) throw std::runtime_error("the lake seed map is missing");
    return input.substr(1);
}

// The lake map with the ground field's size x and z both `size`.
inline std::string VisLakeMapWithFieldSize(float size) {
    const FmtCnkFile file = FmtCnkReadFile(VisLakeMap());
    std::vector<FmtCnkChunk> chunks;
    bool patched = false;
    for (const FmtCnkReadChunk& read : file.chunks) {
        FmtCnkChunk chunk;
        chunk.id = read.id;
        chunk.key = read.key;
        chunk.version = read.version;
        chunk.compressed = (read.flags & 1) != 0;
        chunk.payload = read.payload;
        if (read.id == 1000 && !patched) {
            // The ground field: 64 × 64 samples over 89.6 × 89.6 units (the first such run of the record).
            const std::uint32_t counts[2] = {64, 64};
            const float sizes[2] = {89.6f, 89.6f};
            std::string pattern(sizeof counts + sizeof sizes, '\0');
            std::memcpy(pattern.data(), counts, sizeof counts);
            std::memcpy(pattern.data() + sizeof counts, sizes, sizeof sizes);
            const std::size_t at = chunk.payload.find(pattern);
            if (at == std::string::npos)
                throw std::runtime_error("the lake map's ground field is not where it was");
            const float tiny[2] = {size, size};
            std::memcpy(chunk.payload.data() + at + sizeof counts, tiny, sizeof tiny);
            patched = true;
        }
        chunks.push_back(std::move(chunk));
    }
    return FmtCnkWriteFile(file.header, chunks);
}
