#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "FmtChunkFile.h"

// The chunks of a map file with the height fields' change counters (chunk 1000, after each field's tag and
// version 2) blanked: a load does not keep them, so they are the one part of a reopened map allowed to differ.
inline std::vector<FmtCnkReadChunk> TestMapChunks(const std::string& file) {
    std::vector<FmtCnkReadChunk> chunks = FmtCnkReadFile(file).chunks;
    const std::string head("\x1D\x45\x46\x00\x02\x00\x00\x00", 8);
    for (FmtCnkReadChunk& chunk : chunks) {
        if (chunk.id != 1000) continue;
        for (size_t at = chunk.payload.find(head); at != std::string::npos; at = chunk.payload.find(head, at + 1))
            chunk.payload.replace(at + head.size(), 8, 8, '\0');
    }
    return chunks;
}

// A map file of the chunks as they are, every one stored plain (so a field's bytes can be written in place),
// with the file's header.
inline std::string TestMapFileBytes(const FmtCnkFile& file) {
    std::vector<FmtCnkChunk> chunks;
    for (const FmtCnkReadChunk& chunk : file.chunks)
        chunks.push_back(FmtCnkChunk{chunk.id, chunk.key, chunk.version, chunk.payload, false, {}, {}, {}});
    return FmtCnkWriteFile(file.header, chunks);
}

// Where the chunks of two map files differ (change counters aside): one line per differing chunk with both
// sizes, the number of differing bytes and the first differing offset; empty when they are equal.
inline std::string TestMapDifferences(const std::string& first, const std::string& later) {
    const std::vector<FmtCnkReadChunk> a = TestMapChunks(first), b = TestMapChunks(later);
    std::string out;
    if (a.size() != b.size()) out += "chunks " + std::to_string(a.size()) + " / " + std::to_string(b.size()) + "\n";
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i].id != b[i].id || a[i].version != b[i].version) {
            out += "chunk " + std::to_string(i) + ": id " + std::to_string(a[i].id) + " / " + std::to_string(b[i].id) +
                   ", version " + std::to_string(a[i].version) + " / " + std::to_string(b[i].version) + "\n";
            continue;
        }
        const std::string &x = a[i].payload, &y = b[i].payload;
        if (x == y) continue;
        size_t firstAt = std::min(x.size(), y.size()), count = 0;
        for (size_t at = 0; at < std::min(x.size(), y.size()); ++at) {
            if (x[at] == y[at]) continue;
            firstAt = std::min(firstAt, at);
            ++count;
        }
        out += "chunk " + std::to_string(a[i].id) + ": " + std::to_string(x.size()) + " / " + std::to_string(y.size()) +
               " bytes, " + std::to_string(count) + " differ from offset " + std::to_string(firstAt) + "\n";
    }
    return out;
}
