/*
 * Tests how the texture manager loads layer and detail images, derives a mean colour per layer and
 * sets sampler states. Each test writes small TGA files with known texels, loads them by bare name
 * through the search path, and then checks the manager's entries or the states held by the texture
 * service. The manager works from a pointer to the fixture's options, so a test can change an
 * option and have ApplySamplerState carry it to textures already loaded. The getters are under
 * test as well, since asking for an unknown id adds an entry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "DspBaseMainDX9.h"
#include "DspBaseTexturesDX9.h"
#include "DspFormats.h"
#include "DspGLTestKit.h"
#include "DspTexture.h"
#include "FmtImageFile.h"
#include "GpuTestContext.h"
#include "TestTempDir.h"
#include "TrnDisplayOptions.h"
#include "TrnTextureManager.h"

// Layer and detail maps over the texture service of a GL display, with image files written into a temporary
// search folder.
namespace {

struct SRgb {
    std::uint8_t r, g, b;
};

class TrnTextureManagerGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The display comes first because it brings the texture service used on the next line. The
        // search path ends with a slash, so tests can name files without a folder.
        ASSERT_NO_FATAL_FAILURE(DspTestCreateGlDisplay(0));
        CDspBaseTexturesDX9::GetInstance()->SetSearchPath(dir.Path().string() + "/", 0);
        options.words[STrnDisplayOptions::kAnisotropy] = 4;
    }
    void TearDown() override {
        // The manager goes before the display, because its textures are entries of the display's
        // texture service. Leaving this to the member's destructor would reverse the order, since
        // members are destroyed after TearDown.
        manager.reset();
        DestroyDisplay();
    }

    // A TGA of the given size whose texel (x, y) is texel(x, y).
    template <typename F>
    std::string Write(const std::string& name, std::uint32_t w, std::uint32_t h, F texel) {
        FmtImage image;
        image.width = w, image.height = h;
        // Texels are appended row by row from y = 0, so y has to be the outer loop.
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                const SRgb c = texel(x, y);
                image.rgba.insert(image.rgba.end(), {c.r, c.g, c.b, 255});
            }
        dir.WriteFile(name, FmtWriteTga(image, true));
        return name;
    }

    // Looks the entry up anew on each call, so a test sees states that changed after loading. The
    // texture must not be null.
    static const SDspSamplerStates& States(const CDspTexture* texture) {
        const SDspTextureEntry* e = CDspBaseTexturesDX9::GetInstance()->GetEntry(texture->GetHandle());
        EXPECT_NE(e, nullptr);
        // A static default keeps the returned reference valid after a missing entry has been
        // reported.
        static const SDspSamplerStates none;
        return e ? e->samplerStates : none;
    }

    TestTempDir dir;
    STrnDisplayOptions options;
    // Declared after options, whose address it takes, and built before SetUp has made the display.
    std::unique_ptr<CTrnTextureManager> manager = std::make_unique<CTrnTextureManager>(&options);
};

// The expected value is the root of the mean square, not the plain mean, so bright samples weigh
// more. Red values 20, 60, 20 and 60 give √2000 ≈ 44.7 of 255, where the mean would be 40. A
// single sample gives its own value back. The list must not be empty, since its size is the
// divisor.
void ExpectColor(const float* actual, const std::vector<SRgb>& samples, const std::string& what) {
    for (int c = 0; c < 3; ++c) {
        double sum = 0.0;
        for (const SRgb& s : samples) {
            const double v = (c == 0 ? s.r : c == 1 ? s.g : s.b) / 255.0;
            sum += v * v;
        }
        EXPECT_NEAR(actual[c], std::sqrt(sum / samples.size()), 1e-5) << what << " channel " << c;
    }
}

}  // namespace

TEST_F(TrnTextureManagerGLTest, MeanColourSamplesEveryFourthTexelOfTheTopLeftQuarter) {
    // Texels the walk reads are set apart from all others, which are white.
    const auto sampled = [](std::uint32_t x, std::uint32_t y) {
        // The channels depend on the position, so reading a wrong texel changes the result: (4, 4)
        // gives (60, 70, 16). The values fit into a byte for the positions used here.
        return SRgb{static_cast<std::uint8_t>(20 + 10 * x), static_cast<std::uint8_t>(30 + 10 * y),
                    static_cast<std::uint8_t>(x * y)};
    };
    const auto pattern = [&](std::uint32_t w, std::uint32_t h) {
        // The returned lambda outlives the parameters of this one, so it has to copy w and h.
        return [=](std::uint32_t x, std::uint32_t y) {
            // For 16 × 16 this leaves x and y at 0 or 4, four texels; for 32 × 8 x is 0, 4, 8 or
            // 12 and y is 0. Reading any other texel would pull the mean towards white.
            const bool read = x % 4 == 0 && y % 4 == 0 && x < w / 2 && y < h / 2;
            // With a side of 1 the half is 0 and no texel passes the test, so such images carry
            // the pattern throughout. In 1 × 8 green is 30 at y = 0 but 40 at y = 1, which would
            // show a wrong choice.
            return read || w < 2 || h < 2 ? sampled(x, y) : SRgb{255, 255, 255};
        };
    };
    struct Case {
        std::uint32_t w, h;
        std::vector<SRgb> samples;
    };
    const Case cases[] = {
        {4, 4, {sampled(0, 0)}},
        {16, 16, {sampled(0, 0), sampled(4, 0), sampled(0, 4), sampled(4, 4)}},
        {32, 8, {sampled(0, 0), sampled(4, 0), sampled(8, 0), sampled(12, 0)}},
        {1, 1, {sampled(0, 0)}},
        {1, 8, {sampled(0, 0)}},  // no texel in the quarter walk: texel (0, 0)
    };
    std::uint32_t id = 0;
    for (const Case& k : cases) {
        const std::string name = "layer" + std::to_string(k.w) + "x" + std::to_string(k.h) + ".tga";
        Write(name, k.w, k.h, pattern(k.w, k.h));
        manager->LoadLayerTexture(id, name);
        ASSERT_NE(manager->GetLayerTexture(id), nullptr);
        // A failed load leaves a texture with handle −1, and its colour would say nothing about
        // the walk.
        ASSERT_GE(manager->GetLayerTexture(id)->GetHandle(), 0) << name;
        ExpectColor(manager->GetLayerColor(id), k.samples, name);
        ++id;
    }
}

TEST_F(TrnTextureManagerGLTest, MissingEntriesAndFailedLoads) {
    // Look-ups of unknown ids insert default entries.
    EXPECT_EQ(manager->GetLayerTexture(7), nullptr);
    EXPECT_EQ(manager->GetDetailTexture(3), nullptr);
    EXPECT_EQ(manager->GetLayers().count(7), 1u);
    EXPECT_EQ(manager->GetDetails().count(3), 1u);
    // An entry made by a look-up has the colour (1, 0, 1) until a load succeeds.
    const float* color = manager->GetLayerColor(9);
    EXPECT_EQ(color[0], 1.0f);
    EXPECT_EQ(color[1], 0.0f);
    EXPECT_EQ(color[2], 1.0f);
    // These are ids 7 and 9; detail 3 went into a separate map.
    EXPECT_EQ(manager->GetLayers().size(), 2u);

    // A file that does not exist: the texture object is stored and the colour stays.
    manager->LoadLayerTexture(9, "missing.tga");
    ASSERT_NE(manager->GetLayerTexture(9), nullptr);
    EXPECT_EQ(manager->GetLayerTexture(9)->GetHandle(), -1);
    EXPECT_EQ(manager->GetLayerColor(9)[0], 1.0f);
    EXPECT_EQ(manager->GetLayerColor(9)[1], 0.0f);

    // Reloading an id replaces its texture and colour; a failed reload then keeps the last colour.
    Write("grey.tga", 2, 2, [](std::uint32_t, std::uint32_t) { return SRgb{51, 102, 153}; });
    manager->LoadLayerTexture(9, "grey.tga");
    ExpectColor(manager->GetLayerColor(9), {{51, 102, 153}}, "grey");
    manager->LoadLayerTexture(9, "missing.tga");
    // The texture object is replaced even though the load failed; the colour alone survives.
    EXPECT_EQ(manager->GetLayerTexture(9)->GetHandle(), -1);
    ExpectColor(manager->GetLayerColor(9), {{51, 102, 153}}, "kept");
}

TEST_F(TrnTextureManagerGLTest, SamplerStatesOfLayersAndDetails) {
    Write("a.tga", 4, 4, [](std::uint32_t, std::uint32_t) { return SRgb{10, 20, 30}; });
    Write("b.tga", 4, 4, [](std::uint32_t, std::uint32_t) { return SRgb{40, 50, 60}; });
    Write("smooth.tga", 8, 8, [](std::uint32_t x, std::uint32_t) { return SRgb{static_cast<std::uint8_t>(x), 0, 0}; });
    manager->LoadDetailTexture(0, "smooth.tga");
    manager->LoadLayerTexture(2, "b.tga");
    manager->LoadLayerTexture(1, "a.tga");

    const CDspTexture* detail = manager->GetDetailTexture(0);
    ASSERT_NE(detail, nullptr);
    const SDspTextureEntry* entry = CDspBaseTexturesDX9::GetInstance()->GetEntry(detail->GetHandle());
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->useOwnSamplerStates);
    EXPECT_EQ(States(detail).magFilter, 0x603u);
    EXPECT_EQ(States(detail).minFilter, 0x603u);
    // Detail maps clamp (0x502) on both axes, while the layers below repeat (0x501).
    EXPECT_EQ(States(detail).addressU, 0x502u);
    EXPECT_EQ(States(detail).addressV, 0x502u);
    // The anisotropy option is 4 here, yet details do not take it.
    EXPECT_EQ(States(detail).maxAnisotropy, 0u);
    for (const float w : manager->GetDetails().at(0).words) EXPECT_EQ(w, 0.0f);

    for (const std::uint32_t id : {1u, 2u}) {
        const CDspTexture* layer = manager->GetLayerTexture(id);
        ASSERT_NE(layer, nullptr);
        EXPECT_TRUE(CDspBaseTexturesDX9::GetInstance()->GetEntry(layer->GetHandle())->useOwnSamplerStates);
        EXPECT_EQ(layer->GetFlags(), 0x200u) << "read as sRGB";
        EXPECT_EQ(States(layer).magFilter, 0x603u);
        EXPECT_EQ(States(layer).addressU, 0x501u);
        EXPECT_EQ(States(layer).maxAnisotropy, 4u);
    }

    // A changed option reaches every layer texture and no detail texture.
    options.words[STrnDisplayOptions::kAnisotropy] = 8;
    manager->GetLayerTexture(5);  // an entry without a texture is passed over
    manager->ApplySamplerState();
    EXPECT_EQ(States(manager->GetLayerTexture(1)).maxAnisotropy, 8u);
    EXPECT_EQ(States(manager->GetLayerTexture(2)).maxAnisotropy, 8u);
    EXPECT_EQ(States(detail).maxAnisotropy, 0u);
}
