#pragma once

#include <cstddef>

// Memory of the search storages, kept per thread for the next searches. A game orders searches all the
// time, and each grows its tables to tens of kilobytes and drops them when its figure arrives; handed back
// to the C library, such blocks are often returned to the system and the next search pays page faults for
// them again. At most kMaxKeptBytes are kept per thread (freed when the thread ends); blocks returned after
// that are freed at once.
namespace PathStorageMemory {
constexpr size_t kMaxKeptBytes = size_t(64) << 20;

// Uninitialised memory of bytes bytes, aligned for any record; throws std::bad_alloc.
void* Take(size_t bytes);
// Preconditions: p came from Take(bytes) (or is null).
void Give(void* p, size_t bytes) noexcept;
}  // namespace PathStorageMemory
