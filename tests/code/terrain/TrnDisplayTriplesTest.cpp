#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>

#include "TrnDisplay.h"
#include "TrnTestWorld.h"

TEST(TrnDisplayTriples, TableHoldsAllTriplesInLexicographicOrder) {
    const CTrnDisplay display(nullptr, nullptr);
    const CTrnLayerTriple& first = display.GetLayerTriple(0);
    EXPECT_EQ(first.a, 0);
    EXPECT_EQ(first.c, 2);
    EXPECT_EQ(first.mask, 0b111u);
    const CTrnLayerTriple& last = display.GetLayerTriple(4959);
    EXPECT_EQ(last.a, 29);
    EXPECT_EQ(last.c, 31);
    EXPECT_EQ(last.mask, 0xE0000000u);
    for (std::uint32_t i = 1; i < CTrnDisplay::kTriples; ++i) {
        const CTrnLayerTriple &p = display.GetLayerTriple(i - 1), &t = display.GetLayerTriple(i);
        ASSERT_TRUE(t.a < t.b && t.b < t.c);
        ASSERT_EQ(t.mask, (1u << t.a) | (1u << t.b) | (1u << t.c));
        ASSERT_TRUE(std::make_tuple(p.a, p.b, p.c) < std::make_tuple(t.a, t.b, t.c)) << i;
        ASSERT_EQ(t.weight, 0u);
    }
}

TEST(TrnDisplayTriples, SortedByWeightTheLookUpFindsTheHeaviestContainingTriple) {
    CTrnDisplay display(nullptr, nullptr);
    EXPECT_EQ(display.SetLayerWeight(3, 900), 3u);
    display.SetLayerWeight(7, 100);
    EXPECT_EQ(display.SetLayerWeight(0x105, 5), 5u);  // the id is taken modulo 256
    EXPECT_EQ(display.GetLayerWeight(5), 5u);
    display.SortLayerTriples();

    const CTrnLayerTriple& top = display.GetLayerTriple(0);
    EXPECT_EQ(top.mask & ((1u << 3) | (1u << 7)), (1u << 3) | (1u << 7));
    EXPECT_EQ(top.weight, 1005u);  // 3, 5 and 7
    for (std::uint32_t i = 1; i < CTrnDisplay::kTriples; ++i)
        ASSERT_GE(display.GetLayerTriple(i - 1).weight, display.GetLayerTriple(i).weight);

    const std::uint32_t seven = display.FindLayerTriple(1u << 7);
    EXPECT_TRUE(display.GetLayerTriple(seven).mask & (1u << 3));
    EXPECT_TRUE(display.GetLayerTriple(seven).mask & (1u << 7));
    EXPECT_EQ(display.FindLayerTriple(0), 0u);
    EXPECT_EQ(display.FindLayerTriple(0b1111u), 0u);  // four layers: no triple holds them

    // The look-up agrees with a scan of the table for every single layer, pairs and a sample of triples.
    for (std::uint32_t a = 0; a < 32; ++a)
        for (std::uint32_t b = a; b < 32; ++b) {
            const std::uint32_t mask = (1u << a) | (1u << b) | (1u << ((a * 7 + b) % 32));
            ASSERT_EQ(display.FindLayerTriple((1u << a) | (1u << b)), ScanForTriple(display, (1u << a) | (1u << b)));
            ASSERT_EQ(display.FindLayerTriple(mask), ScanForTriple(display, mask));
        }
}
