#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "BaseRandom.h"
#include "EdImpostorPixels.h"

namespace {

using namespace EdImpostor;

// A w × h picture of blue, green, red, alpha bytes, every pixel `bgra`.
std::vector<std::uint8_t> Picture(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> bgra) {
    std::vector<std::uint8_t> p(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < p.size(); i += 4)
        for (int k = 0; k < 4; ++k) p[i + k] = bgra[k];
    return p;
}
std::uint8_t* Px(std::vector<std::uint8_t>& p, std::uint32_t w, std::uint32_t x, std::uint32_t y) {
    return &p[(std::size_t(y) * w + x) * 4];
}

TEST(EdImpostorPixels, BaseNameOfEveryPathForm) {
    const struct {
        const char* path;
        const char* base;
    } cases[] = {
        {"D/n", "D/n"},
        {"D/n.tga", "D/n"},
        {"D/n_sh4.tga", "D/n"},
        {"D/n_color_depth.tga", "D/n"},
        {"D/n_color_depth", "D/n"},
        {"a.b/n_sh4_x.png", "a.b/n"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(BaseName(c.path), c.base) << c.path;
}

TEST(EdImpostorPixels, DirectionsAreUnitVectorsInThePinnedOrder) {
    const auto& d = Directions();
    for (std::size_t i = 0; i < d.size(); ++i) EXPECT_NEAR(d[i].Length(), 1.0f, 1e-6f) << i;
    EXPECT_EQ(d[0], CMatVector3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(d[11], CMatVector3(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(d[1].x, 2.0f / std::sqrt(5.0f), 1e-6f);
    EXPECT_NEAR(d[1].y, -1.0f / std::sqrt(5.0f), 1e-6f);
    EXPECT_NEAR(d[6].z, 2.0f / std::sqrt(5.0f) * std::sin(36.0f * 3.14159265f / 180.0f), 1e-6f);
    // The first midpoint lies between the bottom vertex and the first lower ring vertex.
    EXPECT_NEAR(d[12].Dot((d[0] + d[1]).GetNormalized()), 1.0f, 1e-6f);
    // All 42 are distinct and the midpoints evenly spread: no two closer than the vertices' own neighbours.
    for (std::size_t i = 0; i < d.size(); ++i)
        for (std::size_t j = i + 1; j < d.size(); ++j) EXPECT_LT(d[i].Dot(d[j]), 0.86f) << i << " " << j;
}

TEST(EdImpostorPixels, DitherStartsAtTheSameValue) {
    CBaseRandom random(1, kDitherMultiplier);
    EXPECT_NEAR(random.GetFloat(), 0.9161590f, 1e-6f);
    EXPECT_EQ(random.GetState(), 0xea8965f5u);
    random.GetFloat();
    EXPECT_EQ(random.GetState(), std::uint32_t(0xea8965f5ull * 0xea8965f5ull));
}

TEST(EdImpostorPixels, UniformlyLitWhitePixelGivesTheFormulaSums) {
    TplArray2D<CMatVector3> albedo(1, 1);
    auto white = Picture(1, 1, {255, 255, 255, 255});
    ReadAlbedo(white.data(), albedo);
    EXPECT_EQ(albedo.At(0, 0), CMatVector3(1.0f, 1.0f, 1.0f));
    TplArray2D<CMatVector4> sums(1, 1);
    TplArray2D<float> peak(1, 1, 0.0f);
    CMatVector3 directionSum;
    for (const CMatVector3& d : Directions()) {
        AddLightingPass(white.data(), d, albedo, sums, peak);
        directionSum += d;
    }
    const CMatVector4& c = sums.At(0, 0);
    EXPECT_NEAR(c.x, directionSum.x * kC1 * kSolidAngle, 1e-5f);
    EXPECT_NEAR(c.y, directionSum.y * kC1 * kSolidAngle, 1e-5f);
    EXPECT_NEAR(c.z, directionSum.z * kC1 * kSolidAngle, 1e-5f);
    EXPECT_NEAR(c.w, 42.0f * kC0 * kSolidAngle, 1e-5f);
    EXPECT_NEAR(c.w, 4.0f * 3.14159265f * 0.2820948f, 1e-5f);
    EXPECT_FLOAT_EQ(peak.At(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(kC0, 0.2820948f);
    EXPECT_FLOAT_EQ(kC1, 0.4886025f);
    EXPECT_FLOAT_EQ(kSolidAngle, 0.2991993f);
}

TEST(EdImpostorPixels, LightIsMeasuredAgainstTheAlbedoAndThePeakKept) {
    // Albedo red only (1, 0, 0); a pass lit half red adds L = 0.25 along its direction.
    TplArray2D<CMatVector3> albedo(2, 1);
    auto colour = Picture(2, 1, {0, 0, 255, 255});
    Px(colour, 2, 1, 0)[2] = 0;  // the second pixel black: left out
    ReadAlbedo(colour.data(), albedo);
    TplArray2D<CMatVector4> sums(2, 1);
    TplArray2D<float> peak(2, 1, 0.0f);
    auto lit = Picture(2, 1, {255, 255, 128, 255});
    const float l = (128.0f / 255.0f) * (128.0f / 255.0f);
    AddLightingPass(lit.data(), {1.0f, 0.0f, 0.0f}, albedo, sums, peak);
    auto dark = Picture(2, 1, {0, 0, 0, 255});
    AddLightingPass(dark.data(), {0.0f, 0.0f, 1.0f}, albedo, sums, peak);
    EXPECT_NEAR(sums.At(0, 0).x, l * kC1 * kSolidAngle, 1e-7f);
    EXPECT_EQ(sums.At(0, 0).z, 0.0f);
    EXPECT_NEAR(sums.At(0, 0).w, l * kC0 * kSolidAngle, 1e-7f);
    EXPECT_FLOAT_EQ(peak.At(0, 0), l);
    EXPECT_EQ(sums.At(1, 0), CMatVector4());
    EXPECT_EQ(peak.At(1, 0), 0.0f);
}

TEST(EdImpostorPixels, BatchedPassesGiveTheSameSumsAsOneByOne) {
    // Random pictures with black albedo pixels; pass counts around the batch size (a partial last batch).
    constexpr std::uint32_t w = 9, h = 7;
    CBaseRandom random(5, kDitherMultiplier);
    auto bytes = [&random] {
        auto p = Picture(w, h, {0, 0, 0, 255});
        for (std::size_t i = 0; i < p.size(); ++i)
            if (i % 4 != 3) p[i] = std::uint8_t(random.GetFloat() * 256.0f);
        return p;
    };
    auto colour = bytes();
    for (std::size_t i = 0; i < colour.size(); i += 12) colour[i] = colour[i + 1] = colour[i + 2] = 0;
    TplArray2D<CMatVector3> albedo(w, h);
    ReadAlbedo(colour.data(), albedo);
    std::vector<std::vector<std::uint8_t>> passes(2 * kLightingBatch + 1);
    std::vector<const std::uint8_t*> pictures;
    for (auto& p : passes) pictures.push_back((p = bytes()).data());
    for (const std::size_t count : {kLightingBatch, passes.size()}) {
        TplArray2D<CMatVector4> oneSums(w, h), batchSums(w, h);
        TplArray2D<float> onePeak(w, h, 0.0f), batchPeak(w, h, 0.0f);
        for (std::size_t k = 0; k < count; ++k)
            AddLightingPass(pictures[k], Directions()[k], albedo, oneSums, onePeak);
        AddLightingPasses({pictures.data(), count}, {Directions().data(), count}, albedo, batchSums, batchPeak);
        EXPECT_EQ(batchSums.GetData(), oneSums.GetData()) << count;
        EXPECT_EQ(batchPeak.GetData(), onePeak.GetData()) << count;
        EXPECT_GT(onePeak.At(1, 0), 0.0f);
        EXPECT_EQ(onePeak.At(0, 0), 0.0f);  // black albedo: left out
    }
}

TEST(EdImpostorPixels, LightingBytesOfUnlitPixelsAreTheDitheredMiddleAndCoefficientsSpanTheByte) {
    TplArray2D<CMatVector4> sums(3, 1);
    TplArray2D<float> peak(3, 1, 0.0f);
    // Pixel 1: estimate 4·c1 + c0 > 0 with peak equal to it gives factor 1; x = 4 saturates, w = −4 bottoms out.
    sums.At(1, 0) = {4.0f, 0.0f, 0.0f, -4.0f};
    peak.At(1, 0) = 4.0f * kC1 - 4.0f * kC0;
    // Pixel 2: negative estimate, factor 1.0.
    sums.At(2, 0) = {-1.0f, 0.0f, 0.0f, 0.0f};
    std::vector<std::uint8_t> out(3 * 4);
    WriteLighting(sums, peak, out.data());
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(out[k] == 127 || out[k] == 128) << k;
    // The first dither value 0.916 lands on alpha of the first pixel: 127.5 + 0.916 → 128.
    EXPECT_EQ(out[3], 128);
    EXPECT_EQ(out[4 + 2], 255);
    EXPECT_EQ(out[4 + 3], 0);
    EXPECT_TRUE(out[8 + 2] == 95 || out[8 + 2] == 96);
    // A second call draws the same dither again.
    std::vector<std::uint8_t> again(out.size());
    WriteLighting(sums, peak, again.data());
    EXPECT_EQ(again, out);
}

TEST(EdImpostorPixels, DepthStretchAndBorder) {
    const struct {
        std::vector<std::uint8_t> inner;  // the middle pixels of a 4 × 3 picture (x = 1, 2 of row 1)
        std::vector<std::uint8_t> expect;
    } cases[] = {
        {{255, 255}, {255, 255}},  // nothing drawn
        {{40, 40}, {40, 40}},      // one value: not stretched
        {{40, 41}, {0, 254}},      // farthest ends at 254, not 256
        {{10, 255}, {10, 255}},
        {{100, 200}, {0, 254}},
    };
    for (const auto& c : cases) {
        auto p = Picture(4, 3, {0, 0, 90, 0});  // the border pixels' depth is stretched too, then overwritten
        for (std::uint32_t x = 0; x < 4; ++x) Px(p, 4, x, 0)[2] = Px(p, 4, x, 2)[2] = 255;
        Px(p, 4, 0, 1)[2] = Px(p, 4, 3, 1)[2] = 255;
        Px(p, 4, 1, 1)[2] = c.inner[0];
        Px(p, 4, 2, 1)[2] = c.inner[1];
        TplArray2D<std::uint8_t> depth(4, 3);
        ReadDepth(p.data(), depth);
        EXPECT_EQ(depth.At(1, 1), c.expect[0]) << int(c.inner[0]) << " " << int(c.inner[1]);
        EXPECT_EQ(depth.At(2, 1), c.expect[1]) << int(c.inner[0]) << " " << int(c.inner[1]);
        for (std::uint32_t x = 0; x < 4; ++x) EXPECT_EQ(depth.At(x, 0) & depth.At(x, 2), 255);
        EXPECT_EQ(depth.At(0, 1) & depth.At(3, 1), 255);
    }
    // A drawn border pixel counts in the stretch but becomes background.
    TplArray2D<std::uint8_t> depth(3, 3, 50);
    depth.At(1, 1) = 150;
    StretchDepth(depth);
    EXPECT_EQ(depth.At(0, 0), 0);
    EXPECT_EQ(depth.At(1, 1), 254);
}

TEST(EdImpostorPixels, BackgroundTakesTheMeanOfDrawnPixelsInItsWindow) {
    // 32 × 16: radii 5 and 4. One drawn pixel pair at (10, 8) and (11, 8).
    const std::uint32_t w = 32, h = 16;
    EXPECT_EQ(FillRadius(w), 5u);
    EXPECT_EQ(FillRadius(h), 4u);
    EXPECT_EQ(FillRadius(2), 4u);
    TplArray2D<std::uint8_t> depth(w, h, 255);
    depth.At(10, 8) = 3;
    depth.At(11, 8) = 7;
    auto colour = Picture(w, h, {9, 8, 7, 0});
    auto light = Picture(w, h, {127, 128, 127, 128});
    const std::uint8_t a[4] = {100, 0, 255, 10}, b[4] = {200, 51, 255, 20};
    for (int k = 0; k < 4; ++k) {
        Px(colour, w, 10, 8)[k] = a[k];
        Px(colour, w, 11, 8)[k] = b[k];
        Px(light, w, 10, 8)[k] = b[k];
        Px(light, w, 11, 8)[k] = a[k];
    }
    std::vector<std::uint8_t> out(colour.size());
    FillBackground(depth, colour.data(), light.data(), out.data());
    // Drawn pixels: their colour with the depth as alpha; their lighting untouched.
    EXPECT_EQ(Px(out, w, 10, 8)[3], 3);
    EXPECT_EQ(Px(out, w, 11, 8)[0], 200);
    EXPECT_EQ(Px(light, w, 11, 8)[0], 100);
    // (15, 12) sees both (x − 5 … x + 5, y − 4 … y + 4): the mean of each channel.
    const std::uint8_t* filled = Px(out, w, 15, 12);
    EXPECT_EQ(filled[0], 150);
    EXPECT_EQ(filled[1], 25);
    EXPECT_EQ(filled[2], 255);
    EXPECT_EQ(filled[3], 255);
    EXPECT_EQ(Px(light, w, 15, 12)[0], 150);
    EXPECT_EQ(Px(light, w, 15, 12)[3], 15);
    // (16, 8) sees only (11, 8).
    EXPECT_EQ(Px(out, w, 16, 8)[0], 200);
    // (17, 8) and (10, 13) see nothing: colour-pass colour, alpha 255, lighting as written.
    for (auto [x, y] : {std::pair{17u, 8u}, std::pair{10u, 13u}}) {
        EXPECT_EQ(Px(out, w, x, y)[0], 9);
        EXPECT_EQ(Px(out, w, x, y)[2], 7);
        EXPECT_EQ(Px(out, w, x, y)[3], 255);
        EXPECT_EQ(Px(light, w, x, y)[1], 128);
    }
    // The mean of equal bytes gives the byte back for every value.
    for (int v = 0; v < 256; ++v) {
        TplArray2D<std::uint8_t> d(9, 1, 255);
        d.At(4, 0) = 0;
        auto c = Picture(9, 1, {std::uint8_t(v), std::uint8_t(v), std::uint8_t(v), 0});
        auto l = c;
        std::vector<std::uint8_t> o(c.size());
        FillBackground(d, c.data(), l.data(), o.data());
        EXPECT_EQ(o[0], v);
        EXPECT_EQ(l[0], v);
    }
}

}  // namespace
