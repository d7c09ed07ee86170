#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FmtZlib.h"  // payloads are checked field by field with the zlib helpers

// Chunk files written and read independently of the program's own chunk-file classes, from the format
// description: a 20-byte file header (magic 12 DD 72 DD, format, two caller words, reserved), then chunks.
// Format 3 chunk headers are 16 bytes (id, key, flags, stored size, version, unpacked size) and an id of 0
// ends the sequence; format 2 headers are 12 bytes (no unpacked size) and id 0 is an ordinary chunk.
// Flag bit 0: the payload is one zlib stream.

struct FmtCnkChunk {
    uint16_t id = 0;
    uint16_t key = 0;
    uint16_t version = 0;
    std::string payload;  // unpacked bytes
    bool compressed = false;
    // Overrides to make broken files: written in place of the true values.
    std::optional<uint32_t> storedSize;
    std::optional<uint32_t> unpackedSize;
    std::optional<std::string> storedBytes;  // the bytes after the header
};

struct FmtCnkFileHeader {
    uint32_t magic = 0xDD72DD12u;
    uint32_t format = 3;
    uint32_t callerWordA = 0;
    uint32_t callerWordB = 0;
    uint32_t reserved = 0;
};

// Writes the header and the chunks as given (no end marker is added).
std::string FmtCnkWriteFile(const FmtCnkFileHeader& header, const std::vector<FmtCnkChunk>& chunks);

struct FmtCnkReadChunk {
    uint16_t id = 0, key = 0, flags = 0, version = 0;
    uint32_t storedSize = 0, unpackedSize = 0;
    std::string storedBytes;
    std::string payload;  // inflated when compressed
};

struct FmtCnkFile {
    FmtCnkFileHeader header;
    std::vector<FmtCnkReadChunk> chunks;
};

// Parses a whole chunk file strictly: throws std::runtime_error on a bad header, a chunk past the end, or a
// payload that does not inflate to exactly its unpacked size (format 2: to at most its stored size).
FmtCnkFile FmtCnkReadFile(const std::string& bytes);
