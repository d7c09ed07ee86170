#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "PlnWindFollower.h"

TEST(PlnWindFollower, ANewRecordReadsAtRestWithAProportionalGainOfOne) {
    // Raw words of a record built over dirty storage: every word is set, none left as it was.
    alignas(SPlnWindFollower) unsigned char storage[sizeof(SPlnWindFollower)];
    std::memset(storage, 0xAB, sizeof storage);
    const SPlnWindFollower* follower = new (storage) SPlnWindFollower;
    float words[8];
    std::memcpy(words, follower, 8 * sizeof(float));
    const float expected[8] = {0, 0, 1, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(words[i], expected[i]) << "word " << i;
    std::uint32_t started = 1;
    std::memcpy(&started, storage + 8 * sizeof(float), sizeof started);
    EXPECT_EQ(started, 0u);
}
