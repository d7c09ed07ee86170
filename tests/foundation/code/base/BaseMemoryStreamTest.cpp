/*
 * Checks the memory streams at their limits: short reads, seek bounds, nested windows on a shared
 * block, and the growth of the output buffer. Bytes fills a block so that, at the sizes used here,
 * a byte's value equals its index; a value read back thus tells which position it came from.
 * ExpectStreamError checks the code, message and what() of a refusal together.
 */
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseStreamException.h"

namespace {
std::vector<uint8_t> Bytes(size_t n) {
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), uint8_t(0));
    return v;
}

// FAIL returns from this helper only, so a missing exception is recorded and the calling test goes
// on.
template <typename F>
void ExpectStreamError(F f, int code, const std::string& message) {
    try {
        f();
        FAIL() << "no exception";
    } catch (const CBaseStreamException& e) {
        EXPECT_EQ(e.GetCode(), code);
        EXPECT_EQ(e.GetMessage(), message);
        EXPECT_EQ(std::string(e.what()), "Stream exception: " + message);
    }
}
}  // namespace

TEST(BaseMemoryStreamInput, ReadsExactlyAndRefusesShortReadsWithoutMoving) {
    auto data = Bytes(8);
    CBaseMemoryStreamInput in(data.data(), 8, false);
    uint8_t buf[9];
    EXPECT_EQ(in.Read(buf, 5), 5u);
    // Three bytes are left and four are asked for. The read is refused as a whole, so the position
    // stays at 5 and the three bytes can still be read.
    ExpectStreamError([&] { in.Read(buf, 4); }, 1, "Could not read all data!");
    EXPECT_EQ(in.Tell(), 5u);
    EXPECT_EQ(in.BytesLeft(), 3u);
    EXPECT_EQ(in.Read(buf, 3), 3u);
    EXPECT_EQ(buf[2], 7);
    EXPECT_TRUE(in.IsEof());
    // A length that would wrap a 32-bit Tell + length must still be refused.
    ExpectStreamError([&] { in.Read(buf, 0xFFFFFFFFu); }, 1, "Could not read all data!");
}

TEST(BaseMemoryStreamInput, SeekAndSkipBounds) {
    auto data = Bytes(16);
    CBaseMemoryStreamInput in(data.data(), 16, false);
    // The length itself is no valid target, although reading to the end does arrive there. For 16
    // bytes the last position Seek accepts is 15, and an empty stream accepts none, not even 0.
    ExpectStreamError([&] { in.Seek(16); }, 1, "Invalid seek position!");
    in.Seek(15);
    EXPECT_EQ(in.Tell(), 15u);
    in.Seek(0);
    uint8_t buf[8];
    in.Read(buf, 8);
    // From 8 this goes back to 4. There Skip(12) would land on 16, the length, and Skip(-5) on -1;
    // both are refused and leave the position alone.
    in.Skip(-4);
    EXPECT_EQ(in.Tell(), 4u);
    ExpectStreamError([&] { in.Skip(12); }, 1, "Invalid seek position!");
    EXPECT_EQ(in.Tell(), 4u);
    ExpectStreamError([&] { in.Skip(-5); }, 1, "Invalid seek position!");

    CBaseMemoryStreamInput empty(data.data(), 0, false);
    EXPECT_TRUE(empty.IsEof());
    ExpectStreamError([&] { empty.Seek(0); }, 1, "Invalid seek position!");
}

TEST(BaseMemoryStreamInput, SubStreamWindowsNestAndAreBounded) {
    auto data = Bytes(64);
    CBaseMemoryStreamInput in(data.data(), 64, false);
    std::unique_ptr<CBaseMemoryStreamInput> outer(in.CreateSubStream(5, 40));
    // Offsets count from the parent's start, so this window begins at byte 5 + 10 = 15 of the
    // block, and its position 19 is byte 34.
    std::unique_ptr<CBaseMemoryStreamInput> sub(outer->CreateSubStream(10, 20));
    EXPECT_EQ(sub->Tell(), 0u);
    uint8_t b = 0;
    sub->Read(&b, 1);
    EXPECT_EQ(b, 15);
    sub->Seek(19);
    sub->Read(&b, 1);
    EXPECT_EQ(b, 34);
    EXPECT_TRUE(sub->IsEof());
    // A window reaching past its parent's is refused.
    ExpectStreamError([&] { delete outer->CreateSubStream(30, 11); }, 1, "Invalid seek position!");
    // An empty window is refused too when it starts past the parent's end of 40; starting exactly
    // at 40 is allowed, as the next lines show.
    ExpectStreamError([&] { delete outer->CreateSubStream(41, 0); }, 1, "Invalid seek position!");
    std::unique_ptr<CBaseMemoryStreamInput> edge(outer->CreateSubStream(40, 0));
    EXPECT_TRUE(edge->IsEof());
}

TEST(BaseMemoryStreamInput, SharedBlockOutlivesOwnerInEitherOrder) {
    // Runs twice so that each of the two windows is once the last holder of the block.
    for (int order = 0; order < 2; ++order) {
        auto data = Bytes(32);
        auto* owner = new CBaseMemoryStreamInput(data.data(), 32, true);
        CBaseMemoryStreamInput* a = owner->CreateSubStream(0, 16);
        CBaseMemoryStreamInput* b = owner->CreateSubStream(16, 16);
        delete owner;
        uint8_t x = 0, y = 0;
        a->Read(&x, 1);
        b->Read(&y, 1);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 16);
        CBaseMemoryStreamInput* first = order ? b : a;
        CBaseMemoryStreamInput* second = order ? a : b;
        delete first;
        second->Seek(15);
        second->Read(&x, 1);
        // Position 15 is byte 15 of the block in window a, but byte 16 + 15 = 31 in window b.
        EXPECT_EQ(x, order ? 15 : 31);
        delete second;  // AddressSanitizer reports a leak or double free if ownership went astray.
    }
}

TEST(BaseMemoryStreamInput, AssignmentCopiesTheWindowIntoItsOwnBlock) {
    auto data = Bytes(32);
    CBaseMemoryStreamInput src(data.data(), 32, false);
    std::unique_ptr<CBaseMemoryStreamInput> sub(src.CreateSubStream(8, 4));
    // Starts with a one-byte window, so the length of 4 checked below can only come from the
    // assignment.
    CBaseMemoryStreamInput copy(data.data(), 1, true);
    copy = *sub;
    data[8] = 99;  // the copy no longer depends on the caller's bytes
    uint8_t b = 0;
    copy.Read(&b, 1);
    EXPECT_EQ(b, 8);
    EXPECT_EQ(copy.GetWindowLength(), 4u);
}

TEST(BaseMemoryStreamOutput, GrowthFollowsDoublingOrTheNeededSize) {
    CBaseMemoryStreamOutput out(16);
    std::vector<uint32_t> capacities;
    // 32 writes of 4 bytes make 128 bytes in all. The capacity doubles when the 5th, 9th and 17th
    // write no longer fit.
    for (uint32_t i = 0; i < 32; ++i) {
        out.Write(&i, 4);
        if (capacities.empty() || capacities.back() != out.GetCapacity()) capacities.push_back(out.GetCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{16, 32, 64, 128}));

    std::vector<uint8_t> big(100, 1);
    CBaseMemoryStreamOutput one(16);
    one.Write(big.data(), 100);
    // Doubling 16 gives only 32, so the needed 100 is taken instead. A capacity of 0 stays 0 when
    // doubled, so there too the needed size decides.
    EXPECT_EQ(one.GetCapacity(), 100u);
    CBaseMemoryStreamOutput zero(0);
    EXPECT_EQ(zero.GetData(), nullptr);
    zero.Write(big.data(), 7);
    EXPECT_EQ(zero.GetCapacity(), 7u);
}

TEST(BaseMemoryStreamOutput, SeekBackShortensAndSeekPastCapacityZeroFills) {
    auto data = Bytes(10);
    CBaseMemoryStreamOutput out(0);
    out.Write(data.data(), 10);
    // The size follows the position, not the furthest byte written: 4 + 2 leaves 6 bytes, and the
    // old bytes 6 to 9 no longer count.
    out.Seek(4);
    out.Write(data.data(), 2);
    EXPECT_EQ(out.GetSize(), 6u);

    CBaseMemoryStreamOutput gap(4);
    gap.Write(data.data(), 4);
    // Goes past both the 4 bytes written and the capacity. The write at 40 makes the size 41, and
    // bytes 4 to 39 must read as zero, not as leftover memory.
    gap.Seek(40);
    uint8_t b = 7;
    gap.Write(&b, 1);
    ASSERT_EQ(gap.GetSize(), 41u);
    EXPECT_EQ(gap.GetData()[3], 3);
    for (int i = 4; i < 40; ++i) EXPECT_EQ(gap.GetData()[i], 0) << i;
    EXPECT_EQ(gap.GetData()[40], 7);
}
