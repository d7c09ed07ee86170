/*
 * Does the pixel arithmetic of the backdrop capture. ReadAlbedo comes first, AddLightingPasses
 * then sums each light into four coefficients and a peak per pixel, and WriteLighting packs these
 * into bytes. ReadDepth marks the background and FillBackground spreads the object's colour and
 * lighting over it. Pictures are walked as four bytes a pixel without gaps between rows, in step
 * with the arrays, so both must have the same size.
 */
#include "EdImpostorPixels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "BaseRandom.h"

namespace EdImpostor {

// The constant and linear spherical-harmonic factors, √(1/4π) ≈ 0.2821 and √(3/4π) ≈ 0.4886; each
// direction stands for one 42nd of the sphere's solid angle 4π, about 0.2992.
const float kC0 = static_cast<float>(std::sqrt(0.0795774693));
const float kC1 = static_cast<float>(std::sqrt(0.2387324080));
const float kSolidAngle = static_cast<float>(4.0 * 3.14159265358979323846 / 42.0);

namespace {
constexpr float kByteScale = 31.875f;  // 255 / 8: coefficients −4 … 4 span the byte
constexpr float kByteMiddle = 127.5f;

// byte / 255 for every byte.
const std::array<float, 256>& UnitTable() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int b = 0; b < 256; ++b) t[b] = static_cast<float>(b) / 255.0f;
        return t;
    }();
    return table;
}

// (byte / 255)² for every byte, computed once: the same floats as per pixel, without the divisions.
const std::array<float, 256>& SquareTable() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const float v = static_cast<float>(b) / 255.0f;
            t[b] = v * v;
        }
        return t;
    }();
    return table;
}

// The 12 vertices of an icosahedron and the normalised midpoints of its 30 edges, 42 in all. The
// first 12 must be in place before the pair loop, which reads only those and appends the rest.
std::array<CMatVector3, 42> MakeDirections() {
    std::array<CMatVector3, 42> d{};
    const double pi = 3.14159265358979323846;
    // The squares add up to 4/5 + 1/5 = 1, so both rings lie on the unit sphere.
    const double ring = 2.0 / std::sqrt(5.0), height = 1.0 / std::sqrt(5.0);
    d[0] = {0.0f, -1.0f, 0.0f};
    for (int k = 0; k < 5; ++k) {
        const double a = k * 72.0 * pi / 180.0, b = (36.0 + k * 72.0) * pi / 180.0;
        d[1 + k] = {float(ring * std::cos(a)), float(-height), float(ring * std::sin(a))};
        d[6 + k] = {float(ring * std::cos(b)), float(height), float(ring * std::sin(b))};
    }
    d[11] = {0.0f, 1.0f, 0.0f};
    // Neighbouring vertices of a unit icosahedron are 63.4° apart (cosine 1/√5); all others 116.6° or 180°.
    std::size_t n = 12;
    // The threshold 0.3 lies between the cosines 0.447 and −0.447, so it picks exactly the 30
    // edges (12 × 5 / 2) and fills entries 12 to 41.
    for (int i = 0; i < 12; ++i)
        for (int j = i + 1; j < 12; ++j)
            if (d[i].Dot(d[j]) > 0.3f) d[n++] = (d[i] + d[j]).GetNormalized();
    return d;
}

// The last occurrence of `what` in `text`, or npos.
std::size_t Last(const std::string& text, const char* what) { return text.rfind(what); }
}  // namespace

const std::array<CMatVector3, 42>& Directions() {
    static const std::array<CMatVector3, 42> directions = MakeDirections();
    return directions;
}

// Cuts the extension, then the endings. The colour-depth position may lie beyond the shortened
// text: x_sh4_color_depth.tga is already down to x when that ending is found at 5, and resize(5)
// would pad it with zero bytes, hence the minimum.
std::string BaseName(const std::string& path) {
    std::string base = path;
    if (const std::size_t dot = Last(base, "."); dot != std::string::npos) base.resize(dot);
    if (const std::size_t sh4 = Last(base, "_sh4"); sh4 != std::string::npos) base.resize(sh4);
    // Measured in the untouched path: the colour-depth ending comes before the extension.
    if (const std::size_t cd = Last(path, "_color_depth"); cd != std::string::npos) base.resize(std::min(cd, base.size()));
    return base;
}

void ReadAlbedo(const std::uint8_t* pixels, TplArray2D<CMatVector3>& albedo) {
    const std::array<float, 256>& square = SquareTable();
    for (CMatVector3& a : albedo.GetData()) {
        // The bytes lie as blue, green, red, alpha, so red is at 2. Values are squared: 255 gives
        // 1, 128 about 0.252.
        a = {square[pixels[2]], square[pixels[1]], square[pixels[0]]};
        pixels += 4;
    }
}

void AddLightingPass(const std::uint8_t* pixels, const CMatVector3& d, const TplArray2D<CMatVector3>& albedo,
                     TplArray2D<CMatVector4>& coefficients, TplArray2D<float>& peak) {
    AddLightingPasses({&pixels, 1}, {&d, 1}, albedo, coefficients, peak);
}

// Measures each picture against the albedo by projection, dot(picture, albedo) / |albedo|². With a
// squared picture of 0.25 and an albedo of 0.5 in each channel that is 0.375 / 0.75 = 0.5. Results
// are added to what the arrays hold, so calls can follow each other batch by batch.
void AddLightingPasses(std::span<const std::uint8_t* const> pictures, std::span<const CMatVector3> directions,
                       const TplArray2D<CMatVector3>& albedo, TplArray2D<CMatVector4>& coefficients,
                       TplArray2D<float>& peak) {
    const std::vector<CMatVector3>& a = albedo.GetData();
    std::vector<CMatVector4>& c = coefficients.GetData();
    std::vector<float>& p = peak.GetData();
    const std::size_t passes = std::min(pictures.size(), directions.size());
    std::array<std::array<float, 4>, kLightingBatch> weights{};
    const float w = kC0 * kSolidAngle;
    const std::array<float, 256>& square = SquareTable();
    // Batches of passes: a pixel's sums stay in registers across a batch instead of making a round trip
    // through memory per pass; each pixel still adds its passes in the given order.
    for (std::size_t first = 0; first < passes; first += kLightingBatch) {
        const std::size_t count = std::min(kLightingBatch, passes - first);
        for (std::size_t k = 0; k < count; ++k) {
            const CMatVector3& d = directions[first + k];
            weights[k] = {d.x * kC1 * kSolidAngle, d.y * kC1 * kSolidAngle, d.z * kC1 * kSolidAngle, w};
        }
        const std::uint8_t* const* batch = pictures.data() + first;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const float norm = a[i].LengthSquared();
            // Black pixels would divide by zero; written this way round, the test also skips a
            // NaN. Their sums and peak stay as they were.
            if (!(norm > 0.0f)) continue;
            const float ax = a[i].x, ay = a[i].y, az = a[i].z;
            CMatVector4 sum = c[i];
            float top = p[i];
            for (std::size_t k = 0; k < count; ++k) {
                const std::uint8_t* px = batch[k] + 4 * i;
                const float light = (square[px[2]] * ax + square[px[1]] * ay + square[px[0]] * az) / norm;
                if (light >= top) top = light;
                sum.x += light * weights[k][0];
                sum.y += light * weights[k][1];
                sum.z += light * weights[k][2];
                sum.w += light * weights[k][3];
            }
            c[i] = sum;
            p[i] = top;
        }
    }
}

void WriteLighting(const TplArray2D<CMatVector4>& coefficients, const TplArray2D<float>& peak,
                   std::uint8_t* pixels) {
    // Made anew with the same arguments for each call, so no state carries over from one picture
    // to the next.
    CBaseRandom dither(1, kDitherMultiplier);
    const std::vector<CMatVector4>& c = coefficients.GetData();
    const std::vector<float>& p = peak.GetData();
    auto toByte = [&dither](float factor, float value) {
        // Before the dither, 0 lands on 127.5 and 2 on 191.25; the dither then decides whether the
        // truncating cast gives 191 or 192. Clamping comes first because casting a float outside
        // the byte's range is undefined.
        const float v = dither.GetFloat() + factor * value * kByteScale + kByteMiddle;
        return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
    };
    for (std::size_t i = 0; i < c.size(); ++i, pixels += 4) {
        const float estimate = (c[i].x + c[i].y + c[i].z) * kC1 + c[i].w * kC0;
        // Scales the four coefficients so that the same sum gives the pixel's peak; with no
        // positive estimate they are stored unscaled.
        const float factor = estimate > 0.0f ? p[i] / estimate : 1.0f;
        // The dither is drawn in the order w, z, y, x.
        pixels[3] = toByte(factor, c[i].w);
        pixels[0] = toByte(factor, c[i].z);
        pixels[1] = toByte(factor, c[i].y);
        pixels[2] = toByte(factor, c[i].x);
    }
}

void StretchDepth(TplArray2D<std::uint8_t>& depth) {
    std::uint8_t nearest = kBackground, farthest = 0;
    for (std::uint8_t v : depth.GetData()) {
        if (v == kBackground) continue;
        nearest = std::min(nearest, v);
        farthest = std::max(farthest, v);
    }
    // Covers a picture with no object, where nearest is still kBackground and farthest 0, and a
    // single depth, which would divide by zero below.
    if (nearest >= farthest) return;
    // Depths 100 to 140 give 65536 / 40 = 1638: 100 becomes 0, 120 becomes 127, 140 reaches 255
    // and is held at 254.
    const std::uint32_t scale = 65536u / (farthest - nearest);
    // The farthest would land on 255 or 256; 254 keeps it apart from the background and inside the byte.
    for (std::uint8_t& v : depth.GetData())
        if (v != kBackground) v = static_cast<std::uint8_t>(std::min<std::uint32_t>(254u, ((v - nearest) * scale) >> 8));
}

void ReadDepth(const std::uint8_t* pixels, TplArray2D<std::uint8_t>& depth) {
    for (std::uint8_t& v : depth.GetData()) {
        v = pixels[2];
        pixels += 4;
    }
    // Done before the border is overwritten, so depths found there still count for the range.
    StretchDepth(depth);
    const std::uint32_t w = depth.GetWidth(), h = depth.GetHeight();
    // With no pixels, h − 1 would wrap around.
    if (w == 0 || h == 0) return;
    for (std::uint32_t x = 0; x < w; ++x) depth.At(x, 0) = depth.At(x, h - 1) = kBackground;
    for (std::uint32_t y = 0; y < h; ++y) depth.At(0, y) = depth.At(w - 1, y) = kBackground;
}

// The whole-number base-2 logarithm, at least 4: 1024 gives 10, 8 gives 4.
std::uint32_t FillRadius(std::uint32_t size) {
    std::uint32_t log2 = 0;
    while (size > 1) {
        size >>= 1;
        ++log2;
    }
    return std::max(4u, log2);
}

// Copies colour and depth to out and gives each background pixel the plain average of the object
// pixels in a window around it. Lighting is changed in place, which works because filled pixels
// are background in depth and so are never sampled for later ones.
void FillBackground(const TplArray2D<std::uint8_t>& depth, const std::uint8_t* colour, std::uint8_t* lighting,
                    std::uint8_t* out) {
    const std::int64_t w = depth.GetWidth(), h = depth.GetHeight();
    const std::array<float, 256>& unit = UnitTable();
    const std::int64_t rx = FillRadius(static_cast<std::uint32_t>(w)), ry = FillRadius(static_cast<std::uint32_t>(h));
    for (std::int64_t y = 0; y < h; ++y) {
        for (std::int64_t x = 0; x < w; ++x) {
            const std::size_t at = static_cast<std::size_t>(y * w + x) * 4;
            const std::uint8_t own = depth.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            out[at] = colour[at];
            out[at + 1] = colour[at + 1];
            out[at + 2] = colour[at + 2];
            out[at + 3] = own;
            if (own != kBackground) continue;
            float sumColour[3] = {0.0f, 0.0f, 0.0f};
            float sumLight[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            std::uint32_t count = 0;
            // Signed arithmetic lets x − rx go below zero before it is clamped: at x = 3 with a
            // radius of 10 the window is 0 to 13.
            const std::int64_t x0 = std::max<std::int64_t>(0, x - rx), x1 = std::min(w - 1, x + rx);
            const std::int64_t y0 = std::max<std::int64_t>(0, y - ry), y1 = std::min(h - 1, y + ry);
            for (std::int64_t sy = y0; sy <= y1; ++sy) {
                const std::uint8_t* row = &depth.At(0, static_cast<std::uint32_t>(sy));
                for (std::int64_t sx = x0; sx <= x1; ++sx) {
                    if (row[sx] == kBackground) continue;
                    const std::size_t src = static_cast<std::size_t>(sy * w + sx) * 4;
                    for (int k = 0; k < 3; ++k) sumColour[k] += unit[colour[src + k]];
                    for (int k = 0; k < 4; ++k) sumLight[k] += unit[lighting[src + k]];
                    ++count;
                }
            }
            // No object pixel in reach: the copied colour and the lighting stay.
            if (count == 0) continue;
            const float n = static_cast<float>(count);
            for (int k = 0; k < 3; ++k) out[at + k] = static_cast<std::uint8_t>(255.0f * (sumColour[k] / n));
            out[at + 3] = kBackground;
            for (int k = 0; k < 4; ++k) lighting[at + k] = static_cast<std::uint8_t>(255.0f * (sumLight[k] / n));
        }
    }
}

}  // namespace EdImpostor
