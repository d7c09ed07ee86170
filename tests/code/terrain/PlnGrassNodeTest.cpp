#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "DrwRenderQueue.h"
#include "DspShaderTestKit.h"
#include "DspView.h"
#include "GeoHeightField.h"
#include "MatRandom.h"
#include "PlnGrassNode.h"
#include "TestDrwScene.h"
#include "TrnMain.h"
#include "TrnTestWorld.h"
#include "TrnTextureManager.h"

// The grass node and its sectors over a recording display: window, blade templates, placement, scrolling.
namespace {

constexpr std::uint32_t kMapCells = 256;

class PlnGrassNodeTest : public ::testing::Test {
protected:
    // A 256 × 256 field with a ramp in x (height = column / 8), every grass bit set, density 100 everywhere.
    void SetUp() override {
        display = std::make_unique<CTestRecordingDisplay>(0x200, 0x200);
        world = std::make_unique<TrnTestWorld>(kMapCells, kMapCells);
        for (std::uint32_t z = 0; z < kMapCells; ++z)
            for (std::uint32_t x = 0; x < kMapCells; ++x) world->heights.SetSample(x, z, float(x) / 8.0f);
        world->heights.UpdateLevels();
        terrain = std::make_unique<CTrnMain>();
        terrain->Create(&world->heights, world->Grid());
        density.assign(64 * 64, 100);
        mask.assign(kMapCells * kMapCells / 32, 0xFFFFFFFFu);
    }
    void TearDown() override {
        terrain.reset();
        world.reset();
        display.reset();
    }
    std::unique_ptr<CPlnGrassNode> MakeNode() {
        return std::make_unique<CPlnGrassNode>(terrain.get(), "base/gfx/common/grass01.dds",
                                               SPlnDensityMap{density.data(), 64, 64},
                                               SPlnGrassMask{mask.data(), kMapCells, kMapCells}, nullptr, nullptr);
    }
    void ClearMaskBit(std::uint32_t i, std::uint32_t j) { mask[j * (kMapCells / 32) + i / 32] &= ~(1u << (i % 32)); }

    std::unique_ptr<CTestRecordingDisplay> display;
    std::unique_ptr<TrnTestWorld> world;
    std::unique_ptr<CTrnMain> terrain;
    std::vector<std::uint8_t> density;
    std::vector<std::uint32_t> mask;
};

CMatMatrix43 CameraAt(float x, float z) {
    CMatMatrix43 m;
    m.t = {x, 30.0f, z};
    return m;
}

std::vector<CMatVector3> Feet(const CPlnGrassSector& sector) {
    std::vector<CMatVector3> out;
    const auto& v = sector.GetMesh().Vertices();
    for (std::size_t k = 0; k < sector.GetPrimitiveCount() * 2; k += 4) out.push_back({v[k].x, v[k].y, v[k].z});
    return out;
}

}  // namespace

TEST_F(PlnGrassNodeTest, WindowIsSizedFromTheDefaultFadeEndAndTakesConsecutiveSeeds) {
    world->heights.SetSize(256.0f * 1.4f, 256.0f * 1.4f);
    const std::int32_t before = CPlnGrassNode::GetSeedCounter();
    {
        auto node = MakeNode();
        const SPlnGrassSectorParameters& s = node->GetSectorParameters();
        EXPECT_FLOAT_EQ(s.sectorSize, 2.8f);
        EXPECT_FLOAT_EQ(s.windowRange, 168.0f);
        EXPECT_EQ(node->GetWindowSize(), 60);
        EXPECT_EQ(s.lastColumn, 127);
        EXPECT_EQ(s.lastRow, 127);
        EXPECT_FLOAT_EQ(s.densityCellsX, 64.0f / 127.0f);
        ASSERT_EQ(node->GetSectors().size(), 3600u);
        for (std::size_t i = 0; i < node->GetSectors().size(); ++i) {
            EXPECT_EQ(node->GetSectors()[i]->GetSeed(), before + CPlnGrassNode::kSeedStep + std::int32_t(i));
            EXPECT_EQ(node->GetSectors()[i]->GetColumn(), CPlnGrassSector::kUnbuilt);
        }
        EXPECT_EQ(node->GetFirstColumn(), -10000);
        EXPECT_EQ(node->GetPassMask() & 0x4Au, 0u);
        EXPECT_EQ(node->GetFlags() & 0x3E6u, 0x22u);
        // A later fade end does not resize the window.
        node->GetMaterial().Parameters().fadeEnd = 120.0f;
        node->RebuildAll();
        EXPECT_EQ(node->GetSectors().size(), 3600u);
    }
    // The node gives its step back; the per-sector increments stay.
    EXPECT_EQ(CPlnGrassNode::GetSeedCounter(), before + 3600);
}

TEST_F(PlnGrassNodeTest, TemplateDrawsSizeBytesAndMirrorsEverySecondBlade) {
    auto node = MakeNode();
    node->RebuildTemplates();
    const CPlnGrassSector& sector = *node->GetSectors()[0];
    ASSERT_EQ(sector.GetBladeCapacity(), 40u);
    const auto& v = sector.GetMesh().Vertices();
    const auto& idx = sector.GetMesh().Indices();
    ASSERT_EQ(v.size(), 160u);
    ASSERT_EQ(idx.size(), 240u);
    // The generator's own sequence: one float per blade, then a byte per corner.
    CMatRandom random(static_cast<std::uint32_t>(sector.GetSeed()), 0xEA8965F5u);
    for (std::uint32_t k = 0; k < 40; ++k) {
        const float f = random.GetFloat();
        const auto size = static_cast<std::uint8_t>(static_cast<std::int32_t>((f * 0.15f + 0.5f) * 255.5f));
        const std::int16_t odd = std::int16_t(k % 2);
        const std::int16_t u[4] = {std::int16_t((1 - odd) * 32767), std::int16_t(odd * 32767),
                                   std::int16_t(odd * 32767), std::int16_t((1 - odd) * 32767)};
        for (std::uint8_t i = 0; i < 4; ++i) {
            const SGrassVertex& x = v[4 * k + i];
            EXPECT_EQ(x.random, std::uint8_t(random.NextInt(0, 255))) << k;
            EXPECT_EQ(x.size, size) << k;
            EXPECT_EQ(x.corner, i);
            EXPECT_EQ(x.one, 255);
            EXPECT_EQ(x.u, u[i]) << k;
            EXPECT_EQ(x.v, i < 2 ? 0 : 32767);
            EXPECT_EQ(x.terrainColor, 0x00FFFFFFu);
        }
        const std::uint16_t b = std::uint16_t(4 * k);
        EXPECT_EQ(std::vector<std::uint16_t>(idx.begin() + 6 * k, idx.begin() + 6 * k + 6),
                  (std::vector<std::uint16_t>{b, std::uint16_t(b + 1), std::uint16_t(b + 2), b, std::uint16_t(b + 2),
                                              std::uint16_t(b + 3)}));
    }
    // A block asking for more blades than 16-bit indices reach is held at the limit.
    SPlnGrassParameters many;
    many.bladesPerSector = 100000;
    CPlnGrassSector big(1, node->GetMaterial());
    big.RebuildTemplate(many);
    EXPECT_EQ(big.GetBladeCapacity(), 16384u);
    EXPECT_EQ(big.GetMesh().Indices().back(), 65535);
}

TEST_F(PlnGrassNodeTest, SectorsOutsideTheMapAndDensityDecideTheBladeCount) {
    auto node = MakeNode();
    node->RebuildTemplates();
    CPlnGrassSector& sector = const_cast<CPlnGrassSector&>(*node->GetSectors()[0]);
    const SPlnGrassParameters& p = node->GetMaterial().Parameters();
    const SPlnGrassSectorParameters& s = node->GetSectorParameters();
    ASSERT_EQ(s.lastColumn, 127);
    struct SCase {
        std::int32_t a, b;
        std::uint8_t density;
        std::uint32_t blades;
    };
    for (const SCase& c : {SCase{-1, 10, 100, 0}, SCase{10, -1, 100, 0}, SCase{127, 10, 100, 0},
                           SCase{10, 127, 100, 0}, SCase{126, 126, 100, 40}, SCase{10, 10, 0, 0},
                           SCase{10, 10, 50, 20}, SCase{10, 10, 100, 40}, SCase{10, 10, 250, 40},
                           SCase{10, 10, 33, 13}}) {
        std::fill(density.begin(), density.end(), c.density);
        sector.Build(c.a, c.b, true, p, s);
        EXPECT_EQ(sector.GetBladeCount(), c.blades) << c.a << "," << c.b << " density " << int(c.density);
        if (c.blades > 0) {
            EXPECT_EQ(sector.GetPrimitiveCount(), 2 * c.blades);
        }
    }
    // The same square without force does no work.
    const std::uint32_t builds = sector.GetBuildCount();
    sector.Build(10, 10, false, p, s);
    EXPECT_EQ(sector.GetBuildCount(), builds);
}

TEST_F(PlnGrassNodeTest, BladesStandOnTheLowestGroundOfTheirCellsAndRepeatPerSquare) {
    auto node = MakeNode();
    node->RebuildTemplates();
    CPlnGrassSector& first = const_cast<CPlnGrassSector&>(*node->GetSectors()[0]);
    CPlnGrassSector& second = const_cast<CPlnGrassSector&>(*node->GetSectors()[1]);
    const SPlnGrassParameters& p = node->GetMaterial().Parameters();
    const SPlnGrassSectorParameters& s = node->GetSectorParameters();
    first.Build(20, 30, true, p, s);
    second.Build(20, 30, true, p, s);
    const std::vector<CMatVector3> a = Feet(first), b = Feet(second);
    ASSERT_EQ(a.size(), 40u);
    EXPECT_EQ(a, b);
    CMatRandom random(20 + 1024 * 30, 0xEA8965F5u);
    for (const CMatVector3& foot : a) {
        const float x = 40.0f + random.GetFloat() * 2.0f, z = 60.0f + random.GetFloat() * 2.0f;
        EXPECT_FLOAT_EQ(foot.x, x);
        EXPECT_FLOAT_EQ(foot.z, z);
        // The ramp rises with x, so the lowest sample of cells i .. i + 2 is column i's.
        EXPECT_FLOAT_EQ(foot.y, std::floor(x) / 8.0f);
    }
    // Box: the square, from the lowest to the highest ground near its centre plus the blade height.
    const CGeoAABox& box = first.GetMesh().GetBox();
    EXPECT_EQ(box, CGeoAABox(40.0f, 40.0f / 8.0f, 60.0f, 42.0f, 42.0f / 8.0f + 2.0f, 62.0f));
    // Upper corners take the terrain with weight 1 − P15 = 0, lower ones with 1 − P16 = 1; the foot's blade
    // colour is the base colour dimmed by the brightness at full density.
    const auto& v = first.GetMesh().Vertices();
    EXPECT_EQ(v[0].terrainColor >> 24, 0u);
    EXPECT_EQ(v[2].terrainColor >> 24, 255u);
    EXPECT_EQ(v[0].bladeColor >> 24, 255u);
    // The recording display works in linear colour, where the base colour is squared first.
    ASSERT_EQ(DspGetDisplay()->GetColorSpace(), std::uint32_t(DSP_COLORSPACE_LINEAR));
    const std::uint32_t green = static_cast<std::uint32_t>(0.7f * 0.7f * 0.7f * 255.0f);
    const std::uint32_t red = static_cast<std::uint32_t>(0.05f * 0.05f * 0.7f * 255.0f);
    EXPECT_EQ(v[2].bladeColor, 0xFF000000u | red << 16 | green << 8);
}

// Channels past either end of [0, 1] pack to 255 and 0 each, every channel on its own.
TEST_F(PlnGrassNodeTest, FootColoursOutsideTheUnitRangeClampPerChannel) {
    auto node = MakeNode();
    SPlnGrassParameters& p = node->GetMaterial().Parameters();
    p.baseColor[0] = 1.5f, p.baseColor[1] = 0.5f, p.baseColor[2] = 0.2f;
    node->RebuildTemplates();
    CPlnGrassSector& sector = const_cast<CPlnGrassSector&>(*node->GetSectors()[0]);
    auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    for (const float brightness : {2.0f, -1.0f, 0.5f}) {
        p.brightnessFull = brightness;
        sector.Build(20, 30, true, p, node->GetSectorParameters());
        ASSERT_GT(sector.GetPrimitiveCount(), 0u);
        // Linear colour: the base colour is squared, then dimmed (here brightened) at full density.
        const std::uint32_t expected = 0xFF000000u | byte(1.5f * 1.5f * brightness) << 16 |
                                       byte(0.5f * 0.5f * brightness) << 8 | byte(0.2f * 0.2f * brightness);
        EXPECT_EQ(sector.GetMesh().Vertices()[2].bladeColor, expected) << brightness;
    }
}

TEST_F(PlnGrassNodeTest, AClearMaskBitSkipsTheBladeWithoutUsingASlot) {
    auto node = MakeNode();
    node->RebuildTemplates();
    CPlnGrassSector& sector = const_cast<CPlnGrassSector&>(*node->GetSectors()[0]);
    const SPlnGrassParameters& p = node->GetMaterial().Parameters();
    const SPlnGrassSectorParameters& s = node->GetSectorParameters();
    sector.Build(20, 30, true, p, s);
    const std::vector<CMatVector3> full = Feet(sector);
    ASSERT_EQ(full.size(), 40u);
    const std::uint32_t i = std::uint32_t(full[3].x), j = std::uint32_t(full[3].z);
    std::size_t inCell = 0;
    for (const CMatVector3& f : full) inCell += (std::uint32_t(f.x) == i && std::uint32_t(f.z) == j) ? 1 : 0;
    ClearMaskBit(i, j);
    sector.Build(20, 30, true, p, s);
    const std::vector<CMatVector3> holed = Feet(sector);
    EXPECT_EQ(sector.GetBladeCount(), 40u);
    ASSERT_EQ(holed.size(), 40u - inCell);
    std::vector<CMatVector3> expected;
    for (const CMatVector3& f : full)
        if (!(std::uint32_t(f.x) == i && std::uint32_t(f.z) == j)) expected.push_back(f);
    EXPECT_EQ(holed, expected);
}

TEST_F(PlnGrassNodeTest, ScrollingKeepsSurvivingSectorsAndBuildsOnlyTheNewOnes) {
    auto node = MakeNode();
    node->RebuildTemplates();
    const std::int32_t n = node->GetWindowSize();
    ASSERT_EQ(n, 84);
    node->Update(CameraAt(128.5f, 128.5f));
    EXPECT_EQ(node->GetFirstColumn(), 64 - 42);
    EXPECT_EQ(node->GetFirstRow(), 64 - 42);
    auto builds = [&] {
        std::uint64_t total = 0;
        for (const auto& s : node->GetSectors()) total += s->GetBuildCount();
        return total;
    };
    auto at = [&](std::int32_t column, std::int32_t row) { return node->GetSectors()[std::size_t(row * n + column)].get(); };
    for (std::int32_t row = 0; row < n; row += 7)
        for (std::int32_t column = 0; column < n; column += 7) {
            EXPECT_EQ(at(column, row)->GetColumn(), 22 + column);
            EXPECT_EQ(at(column, row)->GetRow(), 22 + row);
        }
    const std::uint64_t initial = builds();
    EXPECT_EQ(initial, std::uint64_t(n) * n);

    // Inside the same sector: nothing.
    node->Update(CameraAt(129.9f, 129.1f));
    EXPECT_EQ(builds(), initial);

    // One sector to +x and one to +z: the sector that held square (30, 40) still holds it, one column and one row
    // further back in the window; only the new column and row are built.
    const CPlnGrassSector* kept = at(30 - 22, 40 - 22);
    const std::vector<CMatVector3> feet = Feet(*kept);
    node->Update(CameraAt(130.5f, 130.5f));
    EXPECT_EQ(builds(), initial + std::uint64_t(2 * n - 1));
    EXPECT_EQ(at(30 - 23, 40 - 23), kept);
    EXPECT_EQ(Feet(*kept), feet);
    for (std::int32_t row = 0; row < n; ++row)
        for (std::int32_t column = 0; column < n; ++column) {
            ASSERT_EQ(at(column, row)->GetColumn(), 23 + column);
            ASSERT_EQ(at(column, row)->GetRow(), 23 + row);
        }

    // A jump far away rebuilds everything; Rebuild all rebuilds everything in place.
    node->Update(CameraAt(-500.0f, 900.0f));
    EXPECT_EQ(builds(), initial + std::uint64_t(2 * n - 1) + std::uint64_t(n) * n);
    const std::int32_t firstColumn = node->GetFirstColumn();
    node->RebuildAll();
    EXPECT_EQ(builds(), initial + std::uint64_t(2 * n - 1) + 2 * std::uint64_t(n) * n);
    EXPECT_EQ(node->GetFirstColumn(), firstColumn);
}

TEST_F(PlnGrassNodeTest, BoundingBoxIsTheUnionOfTheSectorBoxes) {
    auto node = MakeNode();
    node->RebuildTemplates();
    node->Update(CameraAt(128.5f, 128.5f));
    CGeoAABox expected = node->GetSectors()[0]->GetMesh().GetBox();
    for (const auto& s : node->GetSectors()) expected.Add(s->GetMesh().GetBox());
    EXPECT_EQ(node->GetBoundingBox(), expected);
    // Sectors 22..105 in both directions: world 44 .. 212 (the ones beyond the map keep their first box).
    EXPECT_LE(node->GetBoundingBox().min.x, 44.0f);
    EXPECT_GE(node->GetBoundingBox().max.x, 212.0f);
    node->UpdateVolumes();
    EXPECT_EQ(node->GetVolumes().GetBBox(CDrwVolumes::Draw), expected);
}

TEST_F(PlnGrassNodeTest, NewTemplatesPlaceTheBladesOfTheBuiltSquaresAgain) {
    auto node = MakeNode();
    node->Update(CameraAt(0.5f, 0.5f));  // before any template: no blades anywhere
    for (const auto& s : node->GetSectors()) EXPECT_EQ(s->GetBladeCount(), 0u);
    node->RebuildTemplates();
    std::uint32_t blades = 0;
    for (const auto& s : node->GetSectors()) blades += s->GetBladeCount();
    EXPECT_GT(blades, 0u);
}

TEST_F(PlnGrassNodeTest, ColourPassQueuesTheSectorsWithBladesInsideTheFadeEnd) {
    CTestDrwScene scene;
    auto node = std::make_unique<CPlnGrassNode>(terrain.get(), "grass01.dds", SPlnDensityMap{density.data(), 64, 64},
                                                SPlnGrassMask{mask.data(), kMapCells, kMapCells}, &scene, nullptr);
    node->RebuildTemplates();
    CMatMatrix43 camera;
    camera.SetRows({1, 0, 0}, {0, 0.6f, 0.8f}, {0, -0.8f, 0.6f});  // looking ahead along +z, pitched down
    camera.t = {128.0f, 20.0f, 100.0f};
    node->Update(camera);
    CDspView* view = display->display->CreateView("Queue", -1, 0);
    ASSERT_NE(view, nullptr);
    view->SetProjection(camera, 1.0f, -1.0f);
    ASSERT_TRUE(view->Begin(1));
    const float fadeEnd = node->GetMaterial().Parameters().fadeEnd;
    std::size_t withBlades = 0;
    for (const auto& s : node->GetSectors()) withBlades += s->GetBladeCount() > 0 ? 1 : 0;
    for (std::uint32_t pass : {1u, 2u}) {
        CDrwRenderQueue queue(view);
        queue.Begin(&scene, pass);
        queue.AddEntry(*node);
        queue.Sort(1000.0f);
        if (pass != 1) {
            EXPECT_TRUE(queue.GetRecords().empty());
            continue;
        }
        ASSERT_FALSE(queue.GetRecords().empty());
        // All in the alpha-tested bucket, after the opaque ones.
        EXPECT_EQ(queue.GetBucketStart(8), 0u);
        EXPECT_EQ(queue.GetBucketStart(9), queue.GetSortItems().size());
        EXPECT_LT(queue.GetRecords().size(), withBlades);  // the rest are behind, beside or beyond the fade end
        for (const CDrwDrawRecord& r : queue.GetRecords()) {
            EXPECT_EQ(r.material, &node->GetMaterial());
            const CGeoAABox& box = r.mesh->GetBox();
            // Some corner of the box lies nearer than the fade end along the view.
            float nearest = 1e9f;
            for (const CMatVector3& corner : box.GetCorners())
                nearest = std::min(nearest, (corner - camera.t).Dot(camera.GetRow(2)));
            EXPECT_LT(nearest, fadeEnd + 1e-3f);
            EXPECT_NE(r.dynamicData, nullptr);
            EXPECT_GT(r.dynamicData->primitiveCount, 0);
        }
    }
    view->End();
    view->Release();
}

// Every byte a build writes into the blades of a window (places, heights, terrain and blade colours) for a fixed
// world: layers of distinct colours in a diagonal pattern, patchy density and a few mask holes. The hashes were
// taken from the straightforward per-blade build; a faster build must give the same bytes.
TEST_F(PlnGrassNodeTest, AWindowsBladesKeepTheirBytes) {
    CTrnTextureManager& maps = *terrain->GetTextureMaps();
    for (std::uint32_t id = 0; id < 32; ++id) {
        // The mean colours come from loaded textures; set them directly here.
        auto* colour = const_cast<float*>(maps.GetLayerColor(id));
        colour[0] = float(id % 4) / 3.0f, colour[1] = float(id / 4 % 4) / 3.0f, colour[2] = float(id / 16) * 0.9f;
    }
    for (std::uint32_t z = 0; z < 64; ++z)
        for (std::uint32_t x = 0; x < 64; ++x) density[z * 64 + x] = std::uint8_t((x * 7 + z * 13) % 5 * 30);
    for (std::uint32_t j = 0; j < kMapCells; j += 7) ClearMaskBit((j * 3) % kMapCells, j);
    auto node = MakeNode();
    node->RebuildTemplates();
    const std::pair<float, float> cameras[] = {{20.0f, 30.0f}, {200.0f, 180.0f}};
    const std::uint64_t expected[] = {12825001785351785235ull, 11127471287183754239ull};
    for (int n = 0; n < 2; ++n) {
        CPlnGrassSector::SeedColorVariation(99);
        node->Update(CameraAt(cameras[n].first, cameras[n].second));
        node->RebuildAll();
        std::uint64_t hash = 1469598103934665603ull;
        std::uint64_t vertices = 0;
        auto add = [&hash](const void* data, std::size_t size) {
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            for (std::size_t k = 0; k < size; ++k) hash = (hash ^ bytes[k]) * 1099511628211ull;
        };
        // What a build writes (the template's bytes come from the process-wide seed counter).
        for (const auto& sector : node->GetSectors()) {
            const auto& v = sector->GetMesh().Vertices();
            const std::size_t used = std::size_t(sector->GetPrimitiveCount()) * 2;
            vertices += used;
            for (std::size_t k = 0; k < used; ++k) {
                add(&v[k].x, 12);
                add(&v[k].terrainColor, 8);
            }
        }
        EXPECT_GT(vertices, 10000u);
        EXPECT_EQ(hash, expected[n]) << n;
    }
}

// The window is sized from the field's cells. A field of any extent (no world reads one of another than its
// own now) gives at most kMaxWindow sectors a side, and every build, scroll and colour of its sectors
// converts only floats that fit (the sanitizers watch): no size, NaN, infinite, negative, or cells so small
// that the window once asked for millions of sectors (0.256, 25.6) or its count did not fit 32 bits (1e-38
// and below).
TEST_F(PlnGrassNodeTest, AFieldOfAnyExtentGivesABoundedWindowAndDefinedBuilds) {
    const float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
    const float kWorld = 256.0f * 1.4f;
    const struct {
        float x, z;
        std::int32_t window;  // -1: at most kMaxWindow
    } extents[] = {{kWorld, kWorld, 60},  {0.0f, 0.0f, 84},    {-0.0f, kWorld, 84},    {kNaN, kNaN, 84},
                   {kInf, kInf, 84},      {-kInf, kWorld, 84}, {1e-38f, 1e-38f, 84},   {4e-6f, 4e-6f, 128},
                   {0.256f, 0.256f, 128}, {25.6f, 25.6f, 128}, {-kWorld, -kWorld, 84}, {3e38f, 3e38f, 1},
                   {kWorld, 3e38f, 60},   {1e6f, 1e6f, 1}};
    const float kCameras[][2] = {{kNaN, kNaN}, {kInf, -kInf}, {3e38f, -3e38f}, {-1e9f, 100.0f}};
    for (const auto& e : extents) {
        SCOPED_TRACE(testing::Message() << e.x << " x " << e.z);
        world->heights.SetSize(e.x, e.z);
        auto node = MakeNode();
        EXPECT_EQ(node->GetWindowSize(), e.window);
        EXPECT_EQ(node->GetSectors().size(), std::size_t(e.window) * std::size_t(e.window));
        node->RebuildTemplates();
        // Over the middle of the field (every sector of a small field's window on it), then beyond every map.
        const float middleX = std::isfinite(e.x) ? e.x / 2.0f : 100.0f;
        const float middleZ = std::isfinite(e.z) ? e.z / 2.0f : 100.0f;
        node->Update(CameraAt(middleX, middleZ));
        for (const auto& camera : kCameras) node->Update(CameraAt(camera[0], camera[1]));
        node->RebuildAll();
        // Around the last camera, off every map: no blades, and sector coordinates far out but within 32
        // bits.
        for (const auto& sector : node->GetSectors()) {
            EXPECT_LE(std::abs(std::int64_t(sector->GetColumn())),
                      CPlnGrassNode::kFarSector + CPlnGrassNode::kMaxWindow);
            EXPECT_EQ(sector->GetBladeCount(), 0u);
        }
        const float size = node->GetSectorParameters().sectorSize;
        EXPECT_TRUE(std::isnormal(size) && size > 0.0f) << size;
    }
    world->heights.SetSize(kWorld, kWorld);
}
