#include "OsMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace os {
namespace {
constexpr size_t kHugePage = size_t(2) << 20;
}  // namespace

void* AllocateLargeBlock(size_t bytes) {
    if (bytes < kHugePage) return std::malloc(bytes ? bytes : 1);
    if (bytes > SIZE_MAX - kHugePage) return nullptr;
    const size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    void* block = std::aligned_alloc(kHugePage, rounded);
    // Only advice: where huge pages are off or short, the block works with ordinary pages.
    if (block) madvise(block, rounded, MADV_HUGEPAGE);
    return block;
}

void FreeLargeBlock(void* block) { std::free(block); }

}  // namespace os
