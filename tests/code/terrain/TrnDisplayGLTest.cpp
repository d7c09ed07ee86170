/*
 * Draws light maps and baked terrain textures on a real GL device and compares the texels read
 * back with values computed on the CPU or with a second way of drawing. The light map tests share
 * a fixture that builds world, data and display on top of the device. The bake tests write small
 * TGA files, load them as layers, let PrepareFrame bake the dirty whole-map texture and then read
 * the cache's targets. In both groups the device is created first and destroyed last, after the
 * objects that hold its resources.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DrwLightSource.h"
#include "DspGLTestKit.h"
#include "DspView.h"
#include "FmtImageFile.h"
#include "IDrwScene.h"
#include "TestDrwScene.h"
#include "TestTempDir.h"
#include "TrnData.h"
#include "TrnDisplay.h"
#include "TrnDisplayOptions.h"
#include "TrnSector.h"
#include "TrnSectorList.h"
#include "TrnSectorTextureCache.h"
#include "TrnTestWorld.h"
#include "TrnTextureManager.h"

namespace {

// With leaves of 32 cells this gives 8 × 8 = 64 leaves, and the light map has one texel per cell.
constexpr std::uint32_t kDisplayMapSize = 256;

// The light map drawn on the GL device: a flat 256 × 256 map, one point light.
class TrnDisplayGLTest : public ::testing::Test {
protected:
    // The members are built here and not in a constructor because they need the GL device. A fatal
    // failure inside a helper returns from that helper alone, so the wrapper is what stops SetUp.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DspTestCreateGlDisplay(0));
        world = std::make_unique<TrnTestWorld>(kDisplayMapSize, kDisplayMapSize);
        data = std::make_unique<CTrnData>(&world->heights, world->Grid());
        display = std::make_unique<CTrnDisplay>(nullptr, data.get());
        display->SetMapSize(float(kDisplayMapSize), float(kDisplayMapSize));
    }
    // Takes things down against the order of creation: the display points to the data, the data to
    // the world's heights, and the device goes last. Resetting an empty pointer does nothing, so
    // this also works after SetUp stopped early.
    void TearDown() override {
        display.reset();
        data.reset();
        world.reset();
        DestroyDisplay();
    }
    // Bit 16 switches the fog of war. The result is read back from the device, since a test run
    // with the wrong setting would check the other path. Callers wrap it in
    // ASSERT_NO_FATAL_FAILURE for the same reason.
    void SetFogOfWarFeature(bool on) {
        CDspBaseMainDX9* main = CDspBaseMainDX9::GetInstance();
        CDspDisplayParameters parameters = main->GetDisplayParameters();
        parameters.features = on ? parameters.features | 16u : parameters.features & ~16u;
        main->ValidateDisplayParameters(parameters);
        ASSERT_EQ((main->GetDisplayParameters().features & 16u) != 0, on);
    }
    std::array<float, 4> LightMapTexel(std::uint32_t x, std::uint32_t z) {
        return DspTestReadTargetTexel(display->GetLightMap()->GetHandle(), x, z);
    }

    std::unique_ptr<TrnTestWorld> world;
    std::unique_ptr<CTrnData> data;
    std::unique_ptr<CTrnDisplay> display;
};

}  // namespace

TEST_F(TrnDisplayGLTest, SplatPeakMatchesTheFormulaAndAlphaStaysOneWithoutFogOfWar) {
    ASSERT_NO_FATAL_FAILURE(SetFogOfWarFeature(false));
    CTestDrwScene scene;
    CDrwLightSourcePoint::SParameters p;
    p.radius = 64.0f;
    p.intensity = 2.0f;
    p.color[0] = 0.9f;
    p.color[1] = 0.5f;
    p.color[2] = 0.2f;
    // 128.5 is the centre of texel 128, so the peak of the splat falls on the texel read below and
    // not between two.
    p.position[0] = 128.5f;
    p.position[1] = 32.0f;
    p.position[2] = 128.5f;
    CDrwLightSourcePoint light(p, &scene);
    display->UpdateLightMap(CGeoAABox(0, 0, 0, 256, 1, 256), scene, nullptr);
    ASSERT_EQ(display->GetSplatCount(), 1u);

    CTrnDisplay::SLightSplat s;
    ASSERT_TRUE(CTrnDisplay::ComputeSplat(light.GetBox().GetCenter(), 0.0f, p.radius, p.color, p.intensity,
                                          light.GetParameter(), scene.GetAtmosphereSettings(), true, s));
    const std::array<float, 4> peak = LightMapTexel(128, 128);
    // The falloff texture reaches 254 of 255 in its centre, hence the factor. The tolerance of 2.5
    // steps leaves room for rounding in an 8-bit target.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(peak[c], s.color[c] * 254.0f / 255.0f, 2.5f / 255.0f) << c;
    EXPECT_EQ(peak[3], 1.0f);
    // More than 110 cells from the light along both axes, well beyond its radius of 64, so the
    // colour there must be black.
    const std::array<float, 4> outside = LightMapTexel(10, 240);
    EXPECT_EQ(outside[0], 0.0f);
    EXPECT_EQ(outside[3], 1.0f);
}

TEST_F(TrnDisplayGLTest, FogOfWarAlphaBlendsPreviousAndCurrentVisibility) {
    ASSERT_NO_FATAL_FAILURE(SetFogOfWarFeature(true));
    // Current visibility 200 (luminance), previous 100 (alpha); a quarter of the way to the current one.
    SDspTextureLock lock;
    ASSERT_TRUE(display->GetFogOfWarTexture()->Lock(lock));
    for (std::uint32_t z = 0; z < kDisplayMapSize; ++z) {
        // Rows are found through the pitch, which may be larger than the two bytes per texel times
        // the width.
        auto* row = static_cast<std::uint8_t*>(lock.bits) + std::size_t(z) * lock.pitch;
        for (std::uint32_t x = 0; x < kDisplayMapSize; ++x) {
            row[2 * x] = x < 128 ? 200 : 0;
            row[2 * x + 1] = x < 128 ? 100 : 0;
        }
    }
    display->GetFogOfWarTexture()->Unlock();
    // Gives 75 + 50 = 125 in the lit half. The filter weights 0.4 + 4 · 0.15 add up to 1, so away
    // from the edge the blur leaves that value unchanged.
    display->SetFogOfWarFraction(0.25f);
    CTestDrwScene scene;
    display->UpdateLightMap(CGeoAABox(0, 0, 0, 256, 1, 256), scene, nullptr);

    // 0.4 · v + 4 · 0.15 · v inside the lit half, v = 0.75 · 100 + 0.25 · 200.
    EXPECT_NEAR(LightMapTexel(40, 100)[3], 125.0f / 255.0f, 2.5f / 255.0f);
    EXPECT_NEAR(LightMapTexel(200, 100)[3], 0.0f, 1.0f / 255.0f);
    // At the edge only the samples reaching into the lit half count.
    const float edge = LightMapTexel(128, 100)[3];
    // Texel 128 is the first hidden one. Its own sample adds nothing, so a value above 0 shows
    // that the neighbouring samples are taken, and one below 125 that they are weighted.
    EXPECT_GT(edge, 0.1f / 255.0f);
    EXPECT_LT(edge, 125.0f / 255.0f);
    // The scene has no lights, so the fog of war pass must leave the colour channels black.
    EXPECT_EQ(LightMapTexel(40, 100)[0], 0.0f);
}

namespace {

// A uniform TGA.
std::string WriteUniformTga(TestTempDir& dir, const std::string& name, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    FmtImage image;
    image.width = 8, image.height = 8;
    for (int i = 0; i < 64; ++i) image.rgba.insert(image.rgba.end(), {r, g, b, 255});
    dir.WriteFile(name, FmtWriteTga(image, true));
    return name;
}

// An 8 × 8 TGA of uneven colours, different for each seed.
std::string WritePatternTga(TestTempDir& dir, const std::string& name, std::uint32_t seed) {
    FmtImage image;
    image.width = 8, image.height = 8;
    for (std::uint32_t i = 0; i < 64; ++i) {
        // A multiplicative hash that wraps at 32 bits. The colours come from the upper three
        // bytes, which are the better mixed ones, and i + 1 keeps the first texel from being 0 for
        // every seed.
        const std::uint32_t v = (i + 1) * (2654435761u + seed * 40503u);
        image.rgba.insert(image.rgba.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), 255});
    }
    dir.WriteFile(name, FmtWriteTga(image, true));
    return name;
}

// A render target's texels as stored (two bytes each), row by row from the top; `width` its width.
std::vector<std::uint8_t> ReadTargetBytes(std::int32_t handle, std::uint32_t* width = nullptr) {
    CDspBaseTexturesDX9& textures = *CDspBaseTexturesDX9::GetInstance();
    gpu::IDspDevice& device = textures.GetDevice();
    const std::shared_ptr<gpu::IDspSurface> surface = textures.GetSurface(handle, 0, 0);
    const gpu::SurfaceDesc desc = surface->GetDesc();
    // A render target is not locked directly: its contents are first copied to a system memory
    // surface of the same size and format.
    std::shared_ptr<gpu::IDspSurface> copy;
    device.CreateOffscreenPlainSurface(desc.width, desc.height, desc.format, gpu::Pool::SystemMem, copy);
    EXPECT_EQ(device.GetRenderTargetData(surface, copy), gpu::kOk);
    gpu::LockedRect locked;
    copy->LockRect(locked, nullptr, gpu::kLockReadOnly);
    std::vector<std::uint8_t> out;
    for (std::uint32_t row = 0; row < desc.height; ++row) {
        const auto* bits = static_cast<const std::uint8_t*>(locked.bits) + row * locked.pitch;
        // Copies the texels and leaves out any padding at the row's end, so the result is tightly
        // packed and texel (x, z) starts at byte 2 · (z · width + x). This holds for formats of
        // two bytes per texel.
        out.insert(out.end(), bits, bits + 2 * desc.width);
    }
    copy->UnlockRect();
    if (width) *width = desc.width;
    return out;
}

// Every texel of a 4-bit (A4R4G4B4) target as r, g, b over 1, row by row from the top.
std::vector<std::array<float, 3>> ReadTarget4444(std::int32_t handle, std::uint32_t& width) {
    const std::vector<std::uint8_t> bytes = ReadTargetBytes(handle, &width);
    std::vector<std::array<float, 3>> out;
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        std::uint16_t v = 0;
        std::memcpy(&v, bytes.data() + at, 2);
        // The top four bits are alpha and are dropped. 0xF840 gives red 8/15, green 4/15 and blue
        // 0.
        out.push_back({float((v >> 8) & 15) / 15.0f, float((v >> 4) & 15) / 15.0f, float(v & 15) / 15.0f});
    }
    return out;
}

// The display of a map of `width` × `height` cells, its layers weighed by their cells, attached to its data.
void AttachBakeDisplay(CTrnDisplay& display, CTrnData& data, std::uint32_t width, std::uint32_t height) {
    // The weights come from the data's cell counts, so fill the world's layers and build the data
    // before calling this. All 32 weights are set before the triples are sorted and the display is
    // attached.
    display.SetMapSize(float(width), float(height));
    for (std::uint32_t id = 0; id < 32; ++id) display.SetLayerWeight(id, data.GetLayerCellCount(id));
    display.SortLayerTriples();
    data.AttachDisplay(display);
}

}  // namespace

// Every layer one colour, the transition texture all layer a: every baked texel is that colour, flattened (its
// square root in linear light on shader level 2), in the cache's 4-bit targets.
TEST(TrnDisplayBakeGLTest, BakedSectorsHoldTheLayerBlend) {
    ASSERT_NO_FATAL_FAILURE(DspTestCreateGlDisplay(0));
    {
        // This inner scope ends before DestroyDisplay, so the display, the textures and the data
        // are gone while the device still exists.
        TestTempDir dir;
        CDspBaseTexturesDX9::GetInstance()->SetSearchPath(dir.Path().string() + "/", 0);
        STrnDisplayOptions options;
        CTrnTextureManager maps(&options);
        maps.LoadDetailTexture(0, WriteUniformTga(dir, "transition.tga", 255, 0, 0));
        WriteUniformTga(dir, "layer.tga", 200, 100, 50);
        for (std::uint32_t id = 0; id < 32; ++id) maps.LoadLayerTexture(id, "layer.tga");

        TrnTestWorld world(kDisplayMapSize, kDisplayMapSize);
        // The cells all use layer 0 and the 32 layers all share one image, so the expected colour
        // does not depend on which layers a triple blends.
        std::fill(world.layers.begin(), world.layers.end(), std::uint8_t(0));
        CTrnData data(&world.heights, world.Grid());
        CTrnDisplay display(&maps, &data);
        AttachBakeDisplay(display, data, kDisplayMapSize, kDisplayMapSize);

        CTrnSectorList none;
        display.PrepareFrame(&none, 1000.0f);  // the whole-map texture is dirty: every leaf is baked
        EXPECT_EQ(display.GetStatistics().words[6], 64u);
        // Red 200 / 255 = 0.784 decodes to about 0.578 in linear light, and its square root is
        // about 0.760. Four bits store that as 11/15 = 0.733, inside the tolerance of one and a
        // half steps.
        const float expected[3] = {std::sqrt(TestSrgbDecode(200 / 255.0f)),
                                   std::sqrt(TestSrgbDecode(100 / 255.0f)),
                                   std::sqrt(TestSrgbDecode(50 / 255.0f))};
        std::uint32_t width = 0;
        const std::vector<std::array<float, 3>> map =
            ReadTarget4444(display.GetSectorTextureCache()->GetMapTexture()->GetHandle(), width);
        ASSERT_EQ(width, kDisplayMapSize);
        for (auto [x, z] : {std::pair{3u, 5u}, {100u, 37u}, {250u, 250u}}) {
            const std::array<float, 3> texel = map[z * width + x];
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(texel[c], expected[c], 1.5f / 15.0f) << x << "," << z << " " << c;
        }

        // A far sector's own target.
        CTrnSectorList leaves;
        // A rectangle of one cell, so that exactly one leaf is collected.
        data.CollectLeaves(leaves, {64, 64, 65, 65});
        ASSERT_EQ(leaves.GetCount(), 1u);
        const std::int32_t slot = display.GetSectorTextureCache()->GetSectorTexture(leaves.Get(0), 1);
        // The class is in the upper 16 bits and the slot in the lower ones: slot 0 of class 1, the
        // first taken there.
        ASSERT_EQ(slot, 1 << 16);
        std::uint32_t slotWidth = 0;
        const std::array<float, 3> centre = ReadTarget4444(
            display.GetSectorTextureCache()->GetTexture(slot)->GetHandle(), slotWidth)[128 * slotWidth + 128];
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(centre[c], expected[c], 1.5f / 15.0f) << c;
    }
    DestroyDisplay();
}

// The whole-map texture baked in one pass holds the bytes of the bake with a pass per leaf (each leaf's
// viewport clips its last row and column; a shared viewport would not), square and wider than deep.
TEST(TrnDisplayBakeGLTest, TheWholeMapBakeInOnePassHasTheBytesOfAPassPerLeaf) {
    ASSERT_NO_FATAL_FAILURE(DspTestCreateGlDisplay(0));
    // The second size has 16 × 8 leaves and would show a mix-up of width and depth that a square
    // map hides.
    for (const auto [width, height] : {std::pair{256u, 256u}, {512u, 256u}}) {
        SCOPED_TRACE(width);
        TestTempDir dir;
        CDspBaseTexturesDX9::GetInstance()->SetSearchPath(dir.Path().string() + "/", 0);
        STrnDisplayOptions options;
        CTrnTextureManager maps(&options);
        maps.LoadDetailTexture(0, WritePatternTga(dir, "transition.tga", 99));
        // The 32 layers share five images. A file is written again with the same seed and so the
        // same bytes, and seed 99 keeps the transition texture different from them.
        for (std::uint32_t id = 0; id < 32; ++id)
            maps.LoadLayerTexture(id, WritePatternTga(dir, "layer" + std::to_string(id % 5) + ".tga", id % 5));

        TrnTestWorld world(width, height);
        // The product wraps at 32 bits and its top three bits give a layer from 0 to 7.
        for (std::uint32_t i = 0; i < world.layers.size(); ++i)
            world.layers[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 29);  // eight layers, mixed
        CTrnData data(&world.heights, world.Grid());
        CTrnDisplay display(&maps, &data);
        AttachBakeDisplay(display, data, width, height);

        CTrnSectorTextureCache& cache = *display.GetSectorTextureCache();
        CTrnSectorList none;
        display.PrepareFrame(&none, 1000.0f);
        EXPECT_EQ(display.GetStatistics().words[6], (width / 32) * (height / 32));
        // Read before the target is replaced below, as the second bake goes to a new texture.
        const std::vector<std::uint8_t> onePass = ReadTargetBytes(cache.GetMapTexture()->GetHandle());
        ASSERT_EQ(onePass.size(), std::size_t(2) * width * height);
        // Guards the comparison: two targets filled with one repeated byte would match without
        // showing anything about the bake.
        EXPECT_NE(std::count(onePass.begin(), onePass.end(), onePass[0]), std::ptrdiff_t(onePass.size()));

        // A new target, each leaf in its own pass.
        cache.CreateMapTexture(width, height);
        CTrnSectorList leaves;
        data.CollectLeaves(leaves, {0, 0, std::int32_t(width), std::int32_t(height)});
        CDspView& view = *cache.GetView();
        for (std::uint32_t i = 0; i < leaves.GetCount(); ++i) {
            const STrnRect& r = leaves.Get(i)->GetRect();
            // The viewport is just this leaf's rectangle, with x1 and z1 exclusive. It is set
            // before the matrices are reset and the pass begins, and the pass is ended before the
            // next leaf moves the viewport.
            view.SetRenderTargetRect(std::uint32_t(r.x0), std::uint32_t(r.z0), std::uint32_t(r.x1 - r.x0),
                                     std::uint32_t(r.z1 - r.z0), cache.GetMapTexture()->GetHandle(), 0);
            view.ResetMatrices();
            ASSERT_TRUE(view.Begin(1));
            display.BakeSectorTexture(view, leaves.Get(i));
            view.End();
        }
        const std::vector<std::uint8_t> single = ReadTargetBytes(cache.GetMapTexture()->GetHandle());
        ASSERT_EQ(single.size(), onePass.size());
        // Counts differing bytes, so a failure reports one number and not two dumps of up to
        // 262144 bytes.
        std::size_t differing = 0;
        for (std::size_t i = 0; i < onePass.size(); ++i) differing += onePass[i] != single[i];
        EXPECT_EQ(differing, 0u);
    }
    DestroyDisplay();
}
