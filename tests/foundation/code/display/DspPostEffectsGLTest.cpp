#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "DspBaseTextures.h"
#include "DspGLTestKit.h"
#include "DspPostEffects.h"

// The post procedures on Mesa: a small bright spot through the glow chain against the same four steps on the CPU,
// and the back-buffer copies.
namespace {

using SRgba = std::array<float, 4>;

// An image of 8-bit RGBA texels (as 0..1), row 0 at the top; reads outside give the border colour 0.
struct SImage {
    std::uint32_t width = 0, height = 0;
    std::vector<SRgba> texels;
    SImage(std::uint32_t w, std::uint32_t h) : width(w), height(h), texels(std::size_t(w) * h, SRgba{}) {}
    SRgba At(std::int64_t x, std::int64_t y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return {};
        return texels[std::size_t(y) * width + std::size_t(x)];
    }
    SRgba& operator()(std::uint32_t x, std::uint32_t y) { return texels[std::size_t(y) * width + x]; }
    // Linear filtering at texture coordinates (u, v).
    SRgba Sample(float u, float v) const {
        const float x = u * float(width) - 0.5f, y = v * float(height) - 0.5f;
        const float x0 = std::floor(x), y0 = std::floor(y), fx = x - x0, fy = y - y0;
        SRgba out{};
        for (int c = 0; c < 4; ++c) {
            const auto ix = std::int64_t(x0), iy = std::int64_t(y0);
            const float top = At(ix, iy)[c] * (1 - fx) + At(ix + 1, iy)[c] * fx;
            const float bottom = At(ix, iy + 1)[c] * (1 - fx) + At(ix + 1, iy + 1)[c] * fx;
            out[c] = top * (1 - fy) + bottom * fy;
        }
        return out;
    }
};

// Rounding differs by one unit per step at most; four steps stay within two.
constexpr float kTolerance = 2.5f / 255.0f;

float Quantise(float v) { return std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f; }

// The top-left width × height texels of a render-target texture.
SImage ReadLevel(std::int32_t handle, std::uint32_t width, std::uint32_t height) {
    std::uint32_t rowLength = 0;
    const std::vector<std::uint32_t> texels = DspTestReadTargetTexels(handle, rowLength);
    SImage image(width, height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) image(x, y) = DspTestUnpackColor(texels[std::size_t(y) * rowLength + x]);
    return image;
}

// Draws over the viewport (n × m at the top of `dest`) with texture coordinates (0, 0)..(x1, y1) at the
// Direct3D pixel centres; `shade` gives the output of one draw and `blend` combines it with the target.
template <typename Shade, typename Blend>
void DrawQuad(SImage& dest, std::uint32_t n, std::uint32_t m, float x1, float y1, Shade shade, Blend blend) {
    for (std::uint32_t r = 0; r < m; ++r)
        for (std::uint32_t j = 0; j < n; ++j) {
            const SRgba src = shade(x1 * (float(j) + 0.5f) / float(n), y1 * (float(r) + 0.5f) / float(m));
            SRgba& d = dest(j, r);
            SRgba out;
            for (int c = 0; c < 4; ++c) out[c] = Quantise(blend(std::clamp(src[c], 0.0f, 1.0f), d[c]));
            d = out;
        }
}

// The display ends with the test, also after a failed assertion.
class DspPostEffectsGL : public ::testing::Test {
protected:
    void TearDown() override { DestroyDisplay(); }
};

}  // namespace

TEST_F(DspPostEffectsGL, GlowOfABrightSpotMatchesTheCpuSteps) {
    ASSERT_NO_FATAL_FAILURE(DspTestCreateGlDisplay(0));
    CDspBaseMainDX9* display = CDspBaseMainDX9::GetInstance();
    CDspPostEffects& post = DspPostEffectsService();
    ASSERT_NE(post.GetLevel(0), nullptr);
    {
        // A 3 × 3 spot: bright enough that every colour factor of the chain shows beyond the tolerance.
        constexpr std::uint32_t kSize = 64, kX = 20, kY = 10, kSpot = 3;
        CDspRendertargetTexture target(kSize, kSize, DSP_FMT_A8R8G8B8);
        CDspView* view = display->CreateView("Main", target.GetHandle(), 0);
        ASSERT_TRUE(view->Begin(1));
        gpu::IDspDevice& device = *display->GetDevice();
        device.Clear({}, gpu::kClearTarget, 0, 1.0f, 0);
        device.Clear({gpu::Rect{kX, kY, kX + kSpot, kY + kSpot}}, gpu::kClearTarget, 0xFFFFFFFFu, 1.0f, 0);

        ASSERT_TRUE(display->GetDisplayParameters().features & 0x20u);
        EXPECT_EQ(display->RunPostProcedure("glowProcedure"), 0);

        // The same steps on the CPU.
        std::vector<SImage> levels;
        std::vector<std::uint32_t> extent;  // the region of each level in texels (square here)
        for (std::uint32_t i = 0; i < CDspPostEffects::kLevels; ++i) {
            levels.emplace_back(post.GetLevelWidth(i), post.GetLevelHeight(i));
            extent.push_back(std::max(kSize >> i, 4u));
            EXPECT_FLOAT_EQ(post.GetRegion(i)[2], float(extent[i]) / float(post.GetLevelWidth(i))) << i;
        }
        for (std::uint32_t y = kY; y < kY + kSpot; ++y)
            for (std::uint32_t x = kX; x < kX + kSpot; ++x) levels[0](x, y) = {1, 1, 1, 1};
        const auto keep = [](float s, float) { return s; };
        for (std::uint32_t i = 1; i < CDspPostEffects::kLevels; ++i) {
            const SImage& src = levels[i - 1];
            const float dx = 1.0f / float(src.width), dy = 1.0f / float(src.height);
            const float tint[3] = {1.0f, 1.0625f, 1.125f};
            const std::array<float, 2>& r = {post.GetRegion(i - 1)[2], post.GetRegion(i - 1)[3]};
            DrawQuad(levels[i], extent[i], extent[i], r[0], r[1], [&](float u, float v) {
                SRgba m{};
                for (const auto& o : {std::array<float, 2>{-dx, -dy}, {dx, -dy}, {-dx, dy}, {dx, dy}}) {
                    const SRgba t = src.Sample(u + o[0], v + o[1]);
                    for (int c = 0; c < 4; ++c) m[c] += t[c] * 0.25f;
                }
                const float a = i == 1 ? m[3] : 1.0f;  // the first step premultiplies
                return SRgba{m[0] * a * tint[0], m[1] * a * tint[1], m[2] * a * tint[2], m[3]};
            }, keep);
        }
        for (std::uint32_t s = CDspPostEffects::kLevels - 1; s >= 1; --s) {
            const SImage& src = levels[s];
            const float scale = s == 1 ? 1.125f : 1.0f;
            const auto add = [](float x, float d) { return x + d; };
            const auto screen = [](float x, float d) { return x * (1.0f - d) + d; };
            const auto shade = [&](float u, float v) {
                SRgba t = src.Sample(u, v);
                for (int c = 0; c < 3; ++c) t[c] *= scale;
                return t;
            };
            if (s == 1)
                DrawQuad(levels[0], extent[0], extent[0], post.GetRegion(1)[2], post.GetRegion(1)[3], shade, screen);
            else
                DrawQuad(levels[s - 1], extent[s - 1], extent[s - 1], post.GetRegion(s)[2], post.GetRegion(s)[3],
                         shade, add);
        }

        // Each level, and the view after the return (level 0 at the texel centres).
        for (std::uint32_t i = 0; i < CDspPostEffects::kLevels; ++i) {
            const SImage gpuLevel = ReadLevel(post.GetLevel(i)->GetHandle(), extent[i], extent[i]);
            int bad = 0;
            for (std::uint32_t y = 0; y < extent[i]; ++y)
                for (std::uint32_t x = 0; x < extent[i]; ++x)
                    for (int c = 0; c < 4; ++c)
                        if (std::fabs(gpuLevel.At(x, y)[c] - levels[i].At(x, y)[c]) > kTolerance && bad++ < 4)
                            ADD_FAILURE() << "level " << i << " texel " << x << "," << y << " channel " << c << ": "
                                          << gpuLevel.At(x, y)[c] * 255 << " vs " << levels[i].At(x, y)[c] * 255;
        }
        float brightest = 0.0f;
        const SImage picture = ReadLevel(target.GetHandle(), kSize, kSize);
        for (std::uint32_t y = 0; y < kSize; ++y)
            for (std::uint32_t x = 0; x < kSize; ++x) {
                const SRgba texel = picture.At(x, y);
                for (int c = 0; c < 4; ++c)
                    ASSERT_NEAR(texel[c], levels[0].At(x, y)[c], kTolerance) << x << "," << y << " " << c;
                if (x >= kX + kSpot || y >= kY + kSpot) brightest = std::max(brightest, texel[0]);
            }
        EXPECT_GT(brightest, 0.0f);  // the glow reaches the neighbourhood
        // The view got its camera back.
        EXPECT_EQ(view->GetCamera().GetProjectionMatrix(), CMatMatrix44());
        view->End();
        view->Release();
    }
}

TEST_F(DspPostEffectsGL, GrabbedAndCopiedPicturesEqualTheDrawnPixels) {
    ASSERT_NO_FATAL_FAILURE(DspTestCreateGlDisplay(0));
    CDspBaseMainDX9* display = CDspBaseMainDX9::GetInstance();
    {
        CDspView* back = display->CreateView("Back", -1, 0);
        ASSERT_TRUE(back->Begin(1));
        gpu::IDspDevice& device = *display->GetDevice();
        device.Clear({}, gpu::kClearTarget, 0xFF102030u, 1.0f, 0);
        device.Clear({gpu::Rect{5, 7, 6, 8}}, gpu::kClearTarget, 0x80C0A0E0u, 1.0f, 0);

        const std::int32_t grabbed = display->GrabBackBuffer();
        ASSERT_GE(grabbed, 0);
        CDspBaseTextures& textures = *DspGetTextures();
        SDspTextureInfo info;
        ASSERT_TRUE(textures.GetInfo(grabbed, info));
        EXPECT_EQ(info.width, 64u);
        EXPECT_EQ(info.height, 48u);
        const auto* pixels = static_cast<const std::uint32_t*>(textures.LockPixelBuffer(grabbed, 0));
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(pixels[0], 0xFF102030u);
        EXPECT_EQ(pixels[7 * 64 + 5], 0x80C0A0E0u);
        EXPECT_EQ(pixels[47 * 64 + 63], 0xFF102030u);
        textures.UnlockPixelBuffer(grabbed);
        textures.Release(grabbed);

        // The back buffer and the current view's target stretched over textures of the same size.
        CDspRendertargetTexture copy(64, 48, DSP_FMT_A8R8G8B8);
        display->CopyBackBuffer(copy);
        const SRgba texel = DspTestReadTargetTexel(copy.GetHandle(), 5, 7);
        EXPECT_NEAR(texel[0], 0xC0 / 255.0f, 1e-6f);
        EXPECT_NEAR(texel[3], 0x80 / 255.0f, 1e-6f);
        CDspRendertargetTexture second(64, 48, DSP_FMT_A8R8G8B8);
        display->CopyRenderTarget(second);
        EXPECT_EQ(DspTestReadTargetTexel(second.GetHandle(), 5, 7), texel);
        EXPECT_NEAR(DspTestReadTargetTexel(second.GetHandle(), 0, 0)[2], 0x30 / 255.0f, 1e-6f);
        back->End();
        back->Release();
    }
}
