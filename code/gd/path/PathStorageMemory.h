#pragma once

#include <cstddef>
#include <cstdint>

// Memory of the search storages, kept per thread for the next searches. A game orders searches all the
// time, and each grows its tables to tens of kilobytes and drops them when its figure arrives; handed back
// to the C library, such blocks are often returned to the system and the next search pays page faults for
// them again. The last block given back is the first taken, while it is still in the cache. At most
// kMaxKeptBytes are kept per thread (freed when the thread ends); blocks returned after that are freed at once.
namespace PathStorageMemory {
constexpr size_t kMaxKeptBytes = size_t(64) << 20;
// Stamps above this are not handed out: a table's owner numbers its slots above the stamp in 32 bits.
constexpr uint32_t kMaxStamp = uint32_t(1) << 31;

// Uninitialised memory of bytes bytes, aligned for any record; throws std::bad_alloc.
void* Take(size_t bytes);
// Preconditions: p came from Take(bytes) (or is null).
void Give(void* p, size_t bytes) noexcept;

// A hash table's slots of 32-bit numbers, reused without clearing: a slot whose number is at or below the
// stamp is empty. A new table is zeroed and has stamp 0; one given back carries the highest number it ever
// held as its stamp, so that the next owner numbers above it and finds every old slot empty.
struct STable {
    void* memory;
    uint32_t stamp;
};
// Memory of bytes bytes as above (a table handed out is zeroed again once its stamp passes kMaxStamp);
// throws std::bad_alloc.
STable TakeTable(size_t bytes);
// Preconditions: slots came from TakeTable(bytes) (or is null); no slot holds a number above stamp.
void GiveTable(void* slots, size_t bytes, uint32_t stamp) noexcept;
}  // namespace PathStorageMemory
