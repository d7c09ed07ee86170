/*
 * Allocates, fills and frees blocks of sizes around the 2 MiB huge page limit.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "OsMemory.h"

TEST(OsMemory, LargeBlocksHoldWhatWasAskedFor) {
    constexpr size_t kHugePage = size_t(2) << 20;
    for (size_t bytes : {size_t(0), size_t(1), size_t(4096), kHugePage - 1, kHugePage, 3 * kHugePage + 17}) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<uint8_t*>(os::AllocateLargeBlock(bytes));
        ASSERT_NE(block, nullptr);
        // Alignment to 2 MiB is expected from that size on; smaller blocks need only be usable.
        if (bytes >= kHugePage) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kHugePage, 0u);
        }
        std::memset(block, 0xA5, bytes);
        // For 0 bytes the index would wrap around.
        if (bytes) {
            EXPECT_EQ(block[bytes - 1], 0xA5);
        }
        os::FreeLargeBlock(block);
    }
    os::FreeLargeBlock(nullptr);
}
