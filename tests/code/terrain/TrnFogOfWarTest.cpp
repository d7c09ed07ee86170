#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "DspBaseTexturesDX9.h"
#include "DspDeviceRecorder.h"
#include "DspFormats.h"
#include "DspTexture.h"
#include "GeoHeightField.h"
#include "MatMatrix43.h"
#include "MatVector4.h"
#include "TestCycleSource.h"
#include "TrnDisplay.h"
#include "TrnFogOfWar.h"

namespace {

using Viewer = CTrnFogOfWar::SViewer;

// A texture service over a recording device, for the display's fog texture.
class CTextureService {
public:
    CTextureService() : device(gpu::Caps{}, gpu::PresentParameters{}) { CDspBaseTexturesDX9::Create(device, 64); }
    ~CTextureService() { CDspBaseTexturesDX9::Destroy(); }
    gpu::CDspDeviceRecorder device;
};

// A 64 × 64 flat field over 128 × 128 world units (two units per cell) and a fog grid on it.
class TrnFogOfWarTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kSize = 64;

    TrnFogOfWarTest() : heights(kSize, kSize) {
        heights.SetSize(2.0f * kSize, 2.0f * kSize);
        heights.UpdateLevels();
        fog.Reset(&heights, nullptr);
    }

    std::uint8_t Gathered(std::int32_t x, std::int32_t z) const { return fog.GetTexels()[z * kSize + x].gathered; }
    // The cells whose gathered visibility is 255.
    std::set<std::pair<int, int>> Lit() const {
        std::set<std::pair<int, int>> out;
        for (std::uint32_t z = 0; z < kSize; ++z)
            for (std::uint32_t x = 0; x < kSize; ++x)
                if (Gathered(x, z) == 255) out.insert({int(x), int(z)});
        return out;
    }
    // A display whose fog texture has the format, and the grid reset onto it.
    CTrnDisplay& WithTexture(std::uint32_t format) {
        service = std::make_unique<CTextureService>();
        display = std::make_unique<CTrnDisplay>(nullptr, nullptr);
        display->SetFogOfWarTexture(
            std::make_unique<CDspDynamicTexture>(kSize, kSize, format, true, false, DSP_TEXKIND_2D, false));
        fog.Reset(&heights, display.get());
        return *display;
    }
    // Runs one cycle over the viewers.
    void Run(std::vector<Viewer> viewers) {
        fog.GetViewers() = std::move(viewers);
        fog.Commit(0.0f, 0.0f);
        while (fog.GetProcessedCount() < fog.GetViewers().size()) fog.Update(1000000, 0, 0.0f);
    }

    TestCycleSource cycles;
    CGeoHeightField heights;
    CTrnFogOfWar fog;
    std::unique_ptr<CTextureService> service;
    std::unique_ptr<CTrnDisplay> display;
};

}  // namespace

TEST(TrnFogOfWarTable, EveryOffsetOnceByDistanceWithItsDirectionInsideItsBins) {
    CTrnFogOfWar fog;
    const auto& table = fog.GetSightTable();
    ASSERT_EQ(table.size(), CTrnFogOfWar::kSightEntries);
    EXPECT_EQ(table[0].dx, 0);
    EXPECT_EQ(table[0].dz, 0);
    std::set<std::pair<int, int>> seen;
    int previous = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& e = table[i];
        const int d2 = e.dx * e.dx + e.dz * e.dz;
        ASSERT_GE(d2, previous) << i;
        previous = d2;
        seen.insert({e.dx, e.dz});
        if (i == 0) continue;
        // The bin of the cell's centre direction lies in [first, first + count) on the circle.
        const double turns = std::atan2(double(e.dz), double(e.dx)) * 0.15915494 + 0.5;
        const std::uint8_t centre = static_cast<std::uint8_t>(static_cast<std::int64_t>(turns * 256.0 + 0.5) & 0xFF);
        EXPECT_LT(static_cast<std::uint8_t>(centre - e.firstBin), e.binCount) << int(e.dx) << "," << int(e.dz);
        EXPECT_LE(e.binCount, 128) << int(e.dx) << "," << int(e.dz);
    }
    EXPECT_EQ(seen.size(), table.size());
    // Equal distances keep the generation order (dz outer, dx inner): the four neighbours at distance 1.
    EXPECT_EQ(std::make_pair(int(table[1].dx), int(table[1].dz)), std::make_pair(0, -1));
    EXPECT_EQ(std::make_pair(int(table[2].dx), int(table[2].dz)), std::make_pair(-1, 0));
    EXPECT_EQ(std::make_pair(int(table[3].dx), int(table[3].dz)), std::make_pair(1, 0));
    EXPECT_EQ(std::make_pair(int(table[4].dx), int(table[4].dz)), std::make_pair(0, 1));
}

TEST_F(TrnFogOfWarTest, StatesFollowResetCommitAndUpdate) {
    CTrnFogOfWar empty;
    EXPECT_EQ(empty.GetState(), CTrnFogOfWar::kStateNone);
    empty.Commit(1.0f, 1.0f);
    empty.Update(1, 0, 1.0f);
    empty.RevealAll();
    EXPECT_EQ(empty.GetState(), CTrnFogOfWar::kStateNone);
    EXPECT_EQ(empty.GetVisibility({5.0f, 0.0f, 5.0f}), 0);

    EXPECT_EQ(fog.GetState(), CTrnFogOfWar::kStateReady);
    EXPECT_EQ(fog.GetTexels().size(), kSize * kSize);
    fog.RevealAll();
    EXPECT_EQ(fog.GetTexels()[123].explored, 255);
    fog.GetViewers() = {{10, 10, 3, 0, 0}, {20, 20, 3, 0, 0}, {30, 30, 3, 0, 0}};
    fog.Commit(0.0f, 1.0f);
    EXPECT_EQ(fog.GetState(), CTrnFogOfWar::kStateRunning);
    // Each read of the counter advances it by one: a budget of 1 processes exactly one viewer, a budget of 0
    // still one.
    fog.Update(1, 0, 0.5f);
    EXPECT_EQ(fog.GetProcessedCount(), 1u);
    fog.Update(0, 0, 0.5f);
    EXPECT_EQ(fog.GetProcessedCount(), 2u);
    fog.Update(0xFFFFFFFFu, 0xFFFFFFFFu, 1.0f);  // the deadline saturates instead of wrapping
    EXPECT_EQ(fog.GetProcessedCount(), 3u);
    // Every viewer is done, yet the fade ran until 1.0: the state stays until an update finds it over.
    EXPECT_EQ(fog.GetState(), CTrnFogOfWar::kStateRunning);
    fog.Update(1, 0, 1.5f);
    EXPECT_EQ(fog.GetState(), CTrnFogOfWar::kStateReady);
    fog.Reset(nullptr, nullptr);
    EXPECT_EQ(fog.GetState(), CTrnFogOfWar::kStateNone);
    EXPECT_TRUE(fog.GetTexels().empty());
}

TEST_F(TrnFogOfWarTest, PlainAndLineOfSightViewersOnFlatGroundLightTheirWholeDisc) {
    struct SCase {
        float radius;
        std::uint8_t lineOfSight;
    };
    for (const SCase c : {SCase{0.0f, 0}, SCase{0.0f, 1}, SCase{16.0f, 0}, SCase{16.0f, 1}, SCase{5.5f, 1}}) {
        fog.Reset(&heights, nullptr);
        Run({{32.3f, 31.6f, c.radius, 1.5f, c.lineOfSight}});
        std::set<std::pair<int, int>> expected{{32, 32}};
        const int r2 = int(c.radius * c.radius);
        for (int dz = -20; dz <= 20; ++dz)
            for (int dx = -20; dx <= 20; ++dx)
                if (dx * dx + dz * dz < r2) expected.insert({32 + dx, 32 + dz});
        EXPECT_EQ(Lit(), expected) << c.radius << " " << int(c.lineOfSight);
    }
}

TEST_F(TrnFogOfWarTest, DiscsAreCutAtTheGridAndViewersOffTheGridLightNothing) {
    Run({{1.0f, 62.0f, 4.0f, 0.0f, 1}, {-3.0f, 10.0f, 8.0f, 0.0f, 0}, {10.0f, 64.0f, 8.0f, 0.0f, 1}});
    for (const auto& [x, z] : Lit()) {
        EXPECT_LT(std::hypot(x - 1, z - 62), 4.0) << x << "," << z;  // only the first viewer's disc
    }
    EXPECT_EQ(Gathered(0, 63), 255);
    EXPECT_EQ(Gathered(0, 10), 0);
}

TEST_F(TrnFogOfWarTest, AWallOfOccludersHidesTheCellsBehindIt) {
    // A wall 10 units tall across x = 26, the viewer 6 cells before it.
    for (std::uint32_t z = 16; z <= 48; ++z) fog.GetOccluders()[z * kSize + 26] = 40;
    Run({{20.0f, 32.0f, 30.0f, 1.0f, 1}});
    for (int x = 0; x < 26; ++x) EXPECT_EQ(Gathered(x, 32), 255) << x;
    EXPECT_EQ(Gathered(26, 32), 255);  // the wall's face is seen
    for (int x = 27; x < 50; ++x) EXPECT_EQ(Gathered(x, 32), 0) << x;
    // A wall lower than the eye hides nothing.
    fog.Reset(&heights, nullptr);
    for (std::uint32_t z = 16; z <= 48; ++z) fog.GetOccluders()[z * kSize + 26] = 2;
    Run({{20.0f, 32.0f, 30.0f, 1.0f, 1}});
    for (int x = 27; x < 50; ++x) EXPECT_EQ(Gathered(x, 32), 255) << x;
}

TEST_F(TrnFogOfWarTest, TerrainHidesTheSlopeBehindARidge) {
    for (std::uint32_t z = 0; z < kSize; ++z) heights.SetSample(30, z, 8.0f);
    Run({{20.0f, 32.0f, 30.0f, 2.0f, 1}});
    EXPECT_EQ(Gathered(25, 32), 255);
    EXPECT_EQ(Gathered(30, 32), 255);  // the ridge top
    EXPECT_LT(Gathered(34, 32), 255);
}

TEST_F(TrnFogOfWarTest, StampedOccludersCoverTheFootprintAndKeepSevenBits) {
    // A square over world x 20.5..29.5 and z 40.5..49.5 once a transform moves it by (+10, 0, +4): cells 10..14
    // and 20..24 at two units per cell.
    const std::vector<CMatVector4> square = {
        {10.5f, 0, 36.5f, 1}, {19.5f, 0, 36.5f, 1}, {19.5f, 0, 45.5f, 1}, {10.5f, 0, 45.5f, 1}};
    const std::vector<std::uint16_t> indices = {0, 1, 2, 0, 2, 3};
    CMatMatrix43 move;
    move.t = {10.0f, 0.0f, 4.0f};
    struct SCase {
        float height;
        std::uint8_t flag;
        std::uint8_t expected;
    };
    for (const SCase c : {SCase{2.0f, 0, 8}, SCase{40.0f, 128, 255}, SCase{40.0f, 0, 127}, SCase{-3.0f, 128, 128}}) {
        fog.Reset(&heights, nullptr);
        fog.StampOccluder(indices, std::as_bytes(std::span(square)), move, c.height, c.flag);
        std::set<std::pair<int, int>> covered;
        for (std::uint32_t z = 0; z < kSize; ++z)
            for (std::uint32_t x = 0; x < kSize; ++x) {
                const std::uint8_t v = fog.GetOccluders()[z * kSize + x];
                if (v == 0) continue;
                covered.insert({int(x), int(z)});
                EXPECT_EQ(v, c.expected) << c.height;
            }
        ASSERT_FALSE(covered.empty());
        EXPECT_EQ(covered.begin()->first, 10);
        EXPECT_EQ(covered.begin()->second, 20);
        EXPECT_EQ(covered.rbegin()->first, 14);
        EXPECT_EQ(covered.rbegin()->second, 24);
    }
}

TEST_F(TrnFogOfWarTest, CommitSpreadsFadesAndWritesCurrentAndPreviousIntoTheTexture) {
    CTrnDisplay& terrain = WithTexture(DSP_FMT_A8L8);
    auto& t = fog.GetTexels();
    // Four lit neighbours light (5, 5); three of 100 around (9, 9) sum to 300, below the 512 needed.
    for (auto [x, z] : {std::pair{4, 5}, {6, 5}, {5, 4}, {5, 6}}) t[z * kSize + x].gathered = 255;
    t[9 * kSize + 8].gathered = 100;
    t[9 * kSize + 10].gathered = 100;
    t[8 * kSize + 9].gathered = 100;
    t[20 * kSize + 20] = {10, 200, 77, 0};  // explored 200 keeps 200 × 5 / 16 = 62 visible
    fog.Commit(0.0f, 1.0f);
    EXPECT_EQ(t[5 * kSize + 5].current, 255);
    EXPECT_EQ(t[9 * kSize + 9].current, 0);
    EXPECT_EQ(t[20 * kSize + 20].current, 62);
    EXPECT_EQ(t[20 * kSize + 20].previous, 77);
    EXPECT_EQ(t[20 * kSize + 20].explored, 200);
    // No time has passed since the fade start: nothing decays.
    EXPECT_EQ(t[5 * kSize + 4].gathered, 255);

    SDspTextureLock lock;
    ASSERT_TRUE(terrain.GetFogOfWarTexture()->Lock(lock, DSP_LOCK_READ));
    const auto* row = static_cast<const std::uint8_t*>(lock.bits) + 20 * lock.pitch;
    EXPECT_EQ(row[40], 62);  // low byte: the new visibility
    EXPECT_EQ(row[41], 77);  // high byte: the one before
    terrain.GetFogOfWarTexture()->Unlock();

    // Five seconds later half of 255 decays from the gathered bytes.
    fog.Commit(5.0f, 1.0f);
    EXPECT_EQ(t[5 * kSize + 4].gathered, 255 - 127);
    EXPECT_EQ(t[5 * kSize + 5].previous, 255);
}

TEST_F(TrnFogOfWarTest, ATextureOfAnotherFormatOrNoneLeavesTheGridAndStillOpensTheCycle) {
    CTrnDisplay& terrain = WithTexture(DSP_FMT_A8R8G8B8);
    for (CTrnDisplay* d : {&terrain, static_cast<CTrnDisplay*>(nullptr)}) {
        fog.Reset(&heights, d);
        fog.GetTexels()[70] = {200, 0, 0, 0};
        fog.Commit(20.0f, 1.0f);
        EXPECT_EQ(fog.GetTexels()[70].gathered, 200);
        EXPECT_EQ(fog.GetTexels()[70].current, 0);
        EXPECT_EQ(fog.GetState(), CTrnFogOfWar::kStateRunning);
    }
}

TEST_F(TrnFogOfWarTest, TheBlendFollowsTheFadeAndAZeroDurationJumpsToTheEnd) {
    fog.GetTexels()[5 * kSize + 5] = {0, 0, 200, 100};
    fog.Commit(100.0f, 2.0f);  // long after the last fade: starts now
    EXPECT_FLOAT_EQ(fog.GetFadeStart(), 100.0f);
    EXPECT_FLOAT_EQ(fog.GetBlendFraction(), 0.0f);
    fog.GetTexels()[5 * kSize + 5] = {0, 0, 200, 100};
    fog.Update(1, 0, 101.0f);
    EXPECT_FLOAT_EQ(fog.GetBlendFraction(), 0.5f);
    EXPECT_EQ(fog.GetBlendFactor(), 32768);
    EXPECT_EQ(fog.GetVisibility({10.5f, 0.0f, 11.0f}), 150);  // cell (5, 5) at two units per cell
    fog.Update(1, 0, 103.0f);
    EXPECT_FLOAT_EQ(fog.GetBlendFraction(), 1.0f);

    // A commit within the fade shifts the new fade back by what was left of the old.
    fog.Commit(101.5f, 2.0f);
    EXPECT_FLOAT_EQ(fog.GetFadeStart(), 101.5f + (103.0f - 102.0f));

    fog.Commit(200.0f, 0.0f);
    fog.Update(1, 0, 200.0f);
    EXPECT_FLOAT_EQ(fog.GetBlendFraction(), 1.0f);
    EXPECT_EQ(fog.GetBlendFactor(), 65536);
    EXPECT_EQ(fog.GetState(), CTrnFogOfWar::kStateReady);
}

TEST_F(TrnFogOfWarTest, VisibilityIsClampedOntoTheGrid) {
    auto& t = fog.GetTexels();
    t[10 * kSize + 63] = {0, 0, 90, 90};
    t[63 * kSize + 63] = {0, 0, 70, 70};
    t[0] = {0, 0, 50, 50};
    EXPECT_EQ(fog.GetVisibility({500.0f, 0.0f, 21.0f}), 90);  // beyond the east edge: the last column
    EXPECT_EQ(fog.GetVisibility({128.0f, 0.0f, 128.0f}), 70);  // the far corner: the last cell
    EXPECT_EQ(fog.GetVisibility({-5.0f, 0.0f, -1.0f}), 50);
    EXPECT_EQ(fog.GetVisibility({NAN, 0.0f, NAN}), 50);
}

TEST_F(TrnFogOfWarTest, RecomputeNowShowsTheViewersSightAtOnce) {
    // Current and previous visibility move only with a texture to write.
    WithTexture(DSP_FMT_A8L8);
    fog.GetViewers() = {{12.0f, 12.0f, 6.0f, 1.0f, 1}};
    fog.RecomputeNow(3.0f);
    EXPECT_EQ(fog.GetState(), CTrnFogOfWar::kStateReady);
    const auto& texel = fog.GetTexels()[12 * kSize + 12];
    EXPECT_EQ(texel.current, 255);
    EXPECT_EQ(fog.GetBlendFactor(), 65536);
    EXPECT_EQ(fog.GetVisibility({24.0f, 0.0f, 24.0f}), 255);
    EXPECT_EQ(fog.GetVisibility({100.0f, 0.0f, 100.0f}), 0);
}
