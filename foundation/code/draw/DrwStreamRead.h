#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "BaseStream.h"

// Reads `count` plain records of T into `items`, after checking that the stream can still hold them (where
// it knows its length) and in bounded pieces otherwise, so a corrupt count ends in the stream's read error
// instead of a huge allocation. Throws the stream's read error on short data.
template <typename T>
void DrwReadArray(CBaseStreamInput& in, std::vector<T>& items, uint32_t count) {
    BaseRequireBytes(in, count, sizeof(T));
    constexpr uint32_t kPiece = 1u << 16;
    items.clear();
    for (uint32_t done = 0; done < count;) {
        const uint32_t piece = std::min(count - done, kPiece);
        items.resize(done + piece);
        const uint32_t bytes = uint32_t(piece * sizeof(T));
        if (in.Read(items.data() + done, bytes) != bytes) in.ThrowReadError();
        done += piece;
    }
}
