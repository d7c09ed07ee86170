#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "BaseStream.h"

static_assert(std::endian::native == std::endian::little, "grid cells are read and written as stored");

// Reads `count` little-endian items of T into `out` (replacing it). A count that the stream cannot hold
// fails with the stream's read error before anything is allocated where the stream knows its length, and
// after at most one piece otherwise: the items are read in bounded pieces.
template <class T>
void GdReadArray(CBaseStreamInput& in, uint64_t count, std::vector<T>& out) {
    BaseRequireBytes(in, count, sizeof(T));
    out.clear();
    if (in.BytesLeft() && count * sizeof(T) <= UINT32_MAX) {
        // The stream holds them all (checked above): one allocation, one read.
        out.resize(size_t(count));
        if (count) in.Read(out.data(), uint32_t(count * sizeof(T)));
        return;
    }
    constexpr uint64_t kPiece = 65536;
    while (out.size() < count) {
        const size_t before = out.size();
        const size_t piece = size_t(std::min<uint64_t>(kPiece, count - before));
        out.resize(before + piece);
        in.Read(out.data() + before, uint32_t(piece * sizeof(T)));
    }
}

template <class T>
void GdWriteArray(CBaseStreamOutput& out, const std::vector<T>& items) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(items.data());
    uint64_t left = uint64_t(items.size()) * sizeof(T);
    while (left > 0) {
        const uint32_t piece = uint32_t(std::min<uint64_t>(left, 1u << 30));
        out.Write(bytes, piece);
        bytes += piece;
        left -= piece;
    }
}
