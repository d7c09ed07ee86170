/*
 * Checks a route of way points that is walked by repeated Next calls, one-way or ping-pong,
 * together with its saved record and its checksum. The tests build a route, advance it and compare
 * the points it gives with a written list. The walking state is a byte index, where 255 stands for
 * no current point, plus two flags; loading replaces that state but adds to the points.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "FmtBlobWriter.h"
#include "GdTestErrors.h"
#include "GdWayPointManager.h"

namespace {
// None is what the route gives without a current point, so the real points stay away from (0, 0)
// to be told apart from it.
const CMatVector2 A(1, 2), B(3, 4), C(5, 6), None(0, 0);

// The points that successive Next calls give.
std::vector<CMatVector2> Walk(CGdWayPointManager& route, int steps) {
    // Next moves the route, so a second Walk on the same object goes on where the first one
    // stopped.
    std::vector<CMatVector2> out;
    for (int i = 0; i < steps; ++i) out.push_back(route.Next());
    return out;
}

bool Same(const std::vector<CMatVector2>& a, const std::vector<CMatVector2>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    }
    return true;
}

CGdWayPointManager Route(const std::vector<CMatVector2>& points, bool pingPong) {
    CGdWayPointManager route;
    route.AddPoints(points);
    route.SetPingPong(pingPong);
    return route;
}
}  // namespace

TEST(GdWayPointManager, NextWalksTheRoute) {
    struct Case {
        const char* name;
        std::vector<CMatVector2> points;
        bool pingPong;
        std::vector<CMatVector2> expected;
    };
    const Case cases[] = {
        {"ping-pong turns at both ends", {A, B, C}, true, {A, B, C, B, A, B, C, B, A}},
        {"one-way route ends for good", {A, B, C}, false, {A, B, C, None, None, None}},
        // Turning at a single point wraps the byte index to "none", so the route starts over.
        {"single ping-pong point restarts", {A}, true, {A, None, A, None}},
        {"no points", {}, true, {None, None}},
    };
    for (const Case& c : cases) {
        CGdWayPointManager route = Route(c.points, c.pingPong);
        EXPECT_TRUE(Same(Walk(route, int(c.expected.size())), c.expected)) << c.name;
    }
}

TEST(GdWayPointManager, NewManagerHasNoCurrentPoint) {
    CGdWayPointManager route = Route({A, B}, false);
    EXPECT_EQ(route.GetCurrentIndex(), CGdWayPointManager::kNoPoint);
    EXPECT_TRUE(Same({route.GetCurrent()}, {None}));
}

TEST(GdWayPointManager, LongRouteRestartsAtByteLimit) {
    std::vector<CMatVector2> points;
    // x is the index plus one: call 255 gives index 254 with x 255, call 256 gives none, and call
    // 257 is back at index 0 with x 1.
    for (int i = 0; i < 300; ++i) points.emplace_back(float(i + 1), 0.0f);
    CGdWayPointManager route = Route(points, false);
    const std::vector<CMatVector2> walked = Walk(route, 257);
    EXPECT_EQ(walked[254].x, 255.0f);
    EXPECT_TRUE(Same({walked[255]}, {None}));  // index 255 means "none"
    EXPECT_EQ(walked[256].x, 1.0f);
}

TEST(GdWayPointManager, SaveLoadRecord) {
    CGdWayPointManager route = Route({A, B}, true);
    Walk(route, 3);  // A, B, A: walking backwards at index 0
    CBaseMemoryStreamOutput out;
    route.Save(out);
    // Layout: version byte, 16-bit point count, two floats per point, index byte, then the
    // ping-pong and backwards flags as 32-bit values.
    const std::string expected = FmtBlobWriter()
                                     .U8(1).U16(2)
                                     .F32(1).F32(2).F32(3).F32(4)
                                     .U8(0).U32(1).U32(1)
                                     .Data();
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize()), expected);

    // Loading appends to the points already there and takes the saved state.
    CGdWayPointManager loaded;
    // C comes first to show that the saved index is taken as it stands: 0 meant A in the saved
    // route and means C here.
    loaded.AddPoint(C);
    CBaseMemoryStreamInput in(expected.data(), uint32_t(expected.size()), false);
    loaded.Load(in);
    EXPECT_TRUE(Same(loaded.GetPoints(), {C, A, B}));
    EXPECT_EQ(loaded.GetCurrentIndex(), 0);
    EXPECT_TRUE(loaded.IsPingPong());
    EXPECT_TRUE(loaded.IsBackwards());
}

TEST(GdWayPointManager, LoadRefusesOtherVersionAndShortData) {
    // Apart from its version this is a complete record of an empty route, so the version alone can
    // cause the error.
    const std::string v2 = FmtBlobWriter().U8(2).U16(0).U8(255).U32(0).U32(0).Data();
    CBaseMemoryStreamInput in(v2.data(), uint32_t(v2.size()), false);
    CGdWayPointManager route;
    EXPECT_EQ(ErrorOf([&] { route.Load(in); }), "CGdWayPointManager::Load: wrong file version! (Version: 2)\n");

    // A count the data cannot hold fails before anything is appended.
    const std::string shortData = FmtBlobWriter().U8(1).U16(1000).F32(1).Data();
    CBaseMemoryStreamInput shortIn(shortData.data(), uint32_t(shortData.size()), false);
    EXPECT_ANY_THROW(route.Load(shortIn));
    EXPECT_TRUE(route.GetPoints().empty());
}

TEST(GdWayPointManager, CrcLeavesThePointsOut) {
    CGdWayPointManager a = Route({A, B}, true), b = Route({C}, true);
    a.Next();
    b.Next();
    CBaseChecksum32 crcA, crcB;
    a.Crc(crcA);
    b.Crc(crcB);
    EXPECT_EQ(crcA.GetRegister(), crcB.GetRegister());
    // The single ping-pong point of b turns to "none" here, while a stays at index 0.
    b.Next();  // state differs now
    CBaseChecksum32 crcC;
    b.Crc(crcC);
    EXPECT_NE(crcA.GetRegister(), crcC.GetRegister());
}
