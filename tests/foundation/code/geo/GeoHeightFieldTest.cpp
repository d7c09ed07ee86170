/*
 * Tests a grid of heights whose indices wrap around, topped by levels that hold maxima over ever
 * larger blocks of cells. Samples are set first and UpdateLevels builds the upper levels from
 * them, so ray descent and bounds rest on that order. Interpolation and ray hits are compared with
 * separate, slower calculations in the helpers below. The storage tests write headers word by word
 * and check how far the stream was read. The last tests cover blending between level entries and
 * the seeded noise generator.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseStreamException.h"
#include "GeoGridSampler.h"
#include "GeoHeightField.h"
#include "GeoRay.h"
#include "MatRandom.h"

namespace {
// Little-endian writer for the stored layouts, written from the format description.
class Bytes {
public:
    Bytes& U32(uint32_t v) { return Raw(&v, 4); }
    Bytes& F32(float v) { return Raw(&v, 4); }
    Bytes& Floats(const std::vector<float>& v) { return Raw(v.data(), v.size() * 4); }
    const std::vector<uint8_t>& Data() const { return m_Data; }

private:
    // Copies the bytes as they lie in memory, so the little-endian layout relies on the host's
    // byte order. Returning the object lets a header be written as one chain.
    Bytes& Raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        m_Data.insert(m_Data.end(), b, b + n);
        return *this;
    }
    std::vector<uint8_t> m_Data;
};

// The stream ends with this function, so the returned field must be complete without it.
CGeoHeightField ReadField(const std::vector<uint8_t>& data) {
    CBaseMemoryStreamInput in(data.data(), uint32_t(data.size()), false);
    return CGeoHeightField(in);
}

// Calls height row by row, which gives a random source a fixed order of samples. UpdateLevels has
// to come last, and because it runs once, a field from here has change counter 1.
template <typename Fn>
CGeoHeightField MakeField(uint32_t w, uint32_t h, Fn&& height) {
    CGeoHeightField f(w, h);
    for (uint32_t j = 0; j < h; ++j)
        for (uint32_t i = 0; i < w; ++i) f.SetSample(i, j, height(i, j));
    f.UpdateLevels();
    return f;
}

// The same size and seed give the same heights again, spread from 0 up to the amplitude.
CGeoHeightField RandomField(uint32_t w, uint32_t h, uint32_t seed, float amplitude = 10.0f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(0.0f, amplitude);
    return MakeField(w, h, [&](uint32_t, uint32_t) { return dist(rng); });
}

// Height of the plane through three corners (x, z, h), at (x, z): independent of the field's formulas.
double PlaneHeight(const double (&a)[3], const double (&b)[3], const double (&c)[3], double x, double z) {
    // The determinant is twice the signed area of the corners in x and z, and l1 and l2 are the
    // weights of b and c. For corners (0, 0), (1, 0), (1, 1) they come to x − z and z.
    const double det = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
    const double l1 = ((x - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (z - a[1])) / det;
    const double l2 = ((b[0] - a[0]) * (z - a[1]) - (x - a[0]) * (b[1] - a[1])) / det;
    return a[2] + l1 * (b[2] - a[2]) + l2 * (c[2] - a[2]);
}

// Nearest hit over every cell, triangles as the field cuts them, for comparison with the descent.
struct Brute {
    bool hit = false;
    // A ray ends at t = 1, so 2 is beyond any real hit and the first one found replaces it.
    double t = 2.0;
    CMatVector3 point;
};
Brute BruteForce(const CGeoHeightField& f, const CGeoRay& ray) {
    Brute best;
    const float cx = f.GetCellSizeX(), cz = f.GetCellSizeZ();
    for (uint32_t j = 0; j < f.GetRows(); ++j)
        for (uint32_t i = 0; i < f.GetColumns(); ++i) {
            float v[4][4];
            for (uint32_t k = 0; k < 4; ++k) {
                // The low bit of k picks the column and the high bit the row, so corners 0 to 3
                // are (i, j), (i + 1, j), (i, j + 1) and (i + 1, j + 1). At the last column
                // GetSample wraps the index while the position x = cx · c goes on to the edge.
                const uint32_t c = i + (k & 1), r = j + (k >> 1);
                v[k][0] = cx * float(c), v[k][1] = f.GetSample(c, r), v[k][2] = cz * float(r), v[k][3] = 0;
            }
            // Even cells are cut along corners 0 and 3, odd ones along 1 and 2. This must stay the
            // same cut as in the field, or the comparison would fail inside cells.
            const uint16_t even[6] = {0, 2, 3, 3, 1, 0}, odd[6] = {0, 2, 1, 3, 1, 2};
            // The 16 is the step between vertices in bytes: three coordinates and one unused
            // float.
            const CGeoRayHit h = ray.IntersectTriangles(1.0f, v, 16, ((i ^ j) & 1) ? odd : even, 2);
            if (h.hit && double(h.numerator) / h.denominator < best.t) {
                best.hit = true;
                best.t = double(h.numerator) / h.denominator;
                best.point = ray.origin + ray.direction * (h.numerator / h.denominator);
            }
        }
    return best;
}
}  // namespace

TEST(GeoHeightField, LevelLayout) {
    // Level 0 holds the samples and level 1 has the same size. After that both sides halve, not
    // below 1, until both are 1, so 4 × 1 gives widths 4, 4, 2, 1. A zero side gives no levels.
    struct Case {
        uint32_t w, h;
        std::vector<std::pair<uint32_t, uint32_t>> levels;
    } cases[] = {
        {1, 1, {{1, 1}, {1, 1}}},
        {256, 256, {{256, 256}, {256, 256}, {128, 128}, {64, 64}, {32, 32}, {16, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}}},
        {4, 1, {{4, 1}, {4, 1}, {2, 1}, {1, 1}}},
        {2, 8, {{2, 8}, {2, 8}, {1, 4}, {1, 2}, {1, 1}}},
        {0, 4, {}},
    };
    for (const auto& c : cases) {
        const CGeoHeightField f(c.w, c.h);
        ASSERT_EQ(f.GetLevelCount(), c.levels.size()) << c.w << "x" << c.h;
        // Levels lie one after another without gaps, so an offset is the sum of the sizes before
        // it.
        uint32_t offset = 0;
        for (uint32_t l = 0; l < f.GetLevelCount(); ++l) {
            EXPECT_EQ(f.GetLevelOffset(l), offset);
            EXPECT_EQ(f.GetLevelColumns(l), c.levels[l].first);
            EXPECT_EQ(f.GetLevelRows(l), c.levels[l].second);
            offset += c.levels[l].first * c.levels[l].second;
        }
        EXPECT_EQ(f.GetSampleCount(), offset);
        EXPECT_EQ(f.GetChangeCounter(), 0u);
    }
    EXPECT_EQ(CGeoHeightField(4096, 1).GetLevelCount(), 14u);  // 4096 … 1: the most there can be
    const CGeoHeightField capped(8192, 1);
    EXPECT_EQ(capped.GetLevelCount(), 14u);
    // Level 1 is 8192 wide and twelve halvings lead to 2 at level 13. The cap on the level count
    // stops it there, so the top level of such a field has two entries.
    EXPECT_EQ(capped.GetLevelColumns(13), 2u);

    const CGeoHeightField sized(64, 32);
    // Until SetSize is called, the extent equals the number of columns and rows, which makes cells
    // 1 × 1.
    EXPECT_EQ(sized.GetSizeX(), 64.0f);
    EXPECT_EQ(sized.GetSizeZ(), 32.0f);
    EXPECT_EQ(sized.GetCellSizeX(), 1.0f);
    EXPECT_EQ(sized.GetInvCellSizeZ(), 1.0f);
}

TEST(GeoHeightField, FlatFieldEverywhere) {
    CGeoHeightField f = MakeField(8, 8, [](uint32_t, uint32_t) { return 2.5f; });
    f.SetSize(16, 8);
    // Positions are in cells, not world units, so the SetSize above does not change them. Values
    // below 0 or past 8 wrap, and since equal corners differ by zero, the blend is exact.
    for (float u : {0.0f, 0.3f, 3.5f, 7.99f, 8.0f, 100.25f, -3.5f})
        for (float v : {0.0f, 0.7f, 4.0f, 7.5f, -0.25f}) EXPECT_EQ(f.GetHeight(u, v), 2.5f) << u << "," << v;
    for (uint32_t a = 0; a < 8; ++a)
        for (uint32_t b = 0; b < 8; ++b) EXPECT_EQ(f.GetNormal(a, b), CMatVector3(0, 1, 0));
    EXPECT_EQ(f.GetBoundingBox(), CGeoAABox(0, 2.5f, 0, 16, 2.5f, 8));
    EXPECT_EQ(f.GetMinHeight(), 2.5f);
    EXPECT_EQ(f.GetMaxHeight(), 2.5f);
    const CGeoRay rays[] = {{{3, 10, 3}, {1, -10, 2}},  {{15, 5, 7}, {-9, -4, -6}}, {{8.5f, 2.6f, 4.5f}, {0, -1, 0}},
                            {{-4, 6, 2}, {10, -6, 1}},  {{0, 3.5f, 0}, {0, -2, 0}}};
    for (const auto& ray : rays) {
        const CGeoHeightFieldHit hit = f.IntersectRay(ray, 0);
        ASSERT_EQ(hit.hit, 1) << ray.origin.x;
        EXPECT_NEAR(hit.point.y, 2.5f, 1e-5f);
        const CMatVector3 again = ray.origin + ray.direction * hit.t;
        EXPECT_NEAR(again.x, hit.point.x, 1e-4f);
        EXPECT_NEAR(again.z, hit.point.z, 1e-4f);
        // The world size 16 × 8 over 8 × 8 samples makes cells 2 wide and 1 deep, hence the two
        // divisors.
        EXPECT_EQ(hit.column, uint32_t(hit.point.x / 2.0f));
        EXPECT_EQ(hit.row, uint32_t(hit.point.z / 1.0f));
    }
}

TEST(GeoHeightField, HeightIsLinearOverTheCellsTriangles) {
    const CGeoHeightField f = RandomField(8, 8, 7);
    for (uint32_t j = 0; j < 8; ++j)
        for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(f.GetHeight(float(i), float(j)), f.GetSample(i, j));

    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(0.0f, 8.0f);
    for (int n = 0; n < 400; ++n) {
        // Positions reach into the last column and row, where corner i + 1 is 8 and GetSample
        // wraps it to 0.
        const float u = pos(rng), v = pos(rng);
        const uint32_t i = uint32_t(u), j = uint32_t(v);
        const double fx = u - float(i), fy = v - float(j);
        auto corner = [&](uint32_t a, uint32_t b) {
            return std::array<double, 3>{double(a), double(b), double(f.GetSample(i + a, j + b))};
        };
        // p and r are the ends of the diagonal and q is the third corner on the point's side. In
        // an even cell, fx = 0.7 and fy = 0.2 choose corner (1, 0).
        std::array<double, 3> p, q, r;
        if (((i ^ j) & 1) == 0) {  // cut from (0, 0) to (1, 1)
            p = corner(0, 0), r = corner(1, 1), q = fx >= fy ? corner(1, 0) : corner(0, 1);
        } else {  // cut from (1, 0) to (0, 1)
            p = corner(1, 0), r = corner(0, 1), q = fx + fy < 1 ? corner(0, 0) : corner(1, 1);
        }
        const double a[3] = {p[0], p[1], p[2]}, b[3] = {q[0], q[1], q[2]}, c[3] = {r[0], r[1], r[2]};
        EXPECT_NEAR(f.GetHeight(u, v), PlaneHeight(a, b, c, fx, fy), 2e-5) << u << "," << v;
    }
}

TEST(GeoHeightField, ContinuousAcrossDiagonalsAndCellEdges) {
    const CGeoHeightField f = RandomField(8, 8, 11);
    for (uint32_t i : {2u, 3u})  // an even and an odd cell in row 2
        for (float s : {0.1f, 0.5f, 0.9f}) {
            // Heights lie between 0 and 10, so a step of 1e-4 cells along one axis changes the
            // surface by at most 1e-3. The tolerance of 1e-2 accepts that slope but not a jump
            // between the triangles.
            const float e = 1e-4f;
            if (((i ^ 2u) & 1) == 0) {
                // Even: the diagonal fx = fy, approached from both triangles.
                const float onDiagonal = f.GetHeight(i + s, 2 + s);
                EXPECT_NEAR(f.GetHeight(i + s + e, 2 + s), onDiagonal, 1e-2f);
                EXPECT_NEAR(f.GetHeight(i + s, 2 + s + e), onDiagonal, 1e-2f);
                // On the diagonal the height depends on its two end samples alone, with s as the
                // blend factor.
                EXPECT_NEAR(onDiagonal, (1 - s) * f.GetSample(i, 2) + s * f.GetSample(i + 1, 3), 1e-5f);
            } else {
                // Odd: the diagonal fx + fy = 1.
                const float onDiagonal = f.GetHeight(i + s, 3 - s);
                EXPECT_NEAR(f.GetHeight(i + s + e, 3 - s), onDiagonal, 1e-2f);
                EXPECT_NEAR(f.GetHeight(i + s - e, 3 - s), onDiagonal, 1e-2f);
                EXPECT_NEAR(onDiagonal, (1 - s) * f.GetSample(i, 3) + s * f.GetSample(i + 1, 2), 1e-5f);
            }
        }
    // Across a cell edge the two cells agree.
    EXPECT_NEAR(f.GetHeight(3.9999f, 5.3f), f.GetHeight(4.0f, 5.3f), 1e-2f);
    EXPECT_NEAR(f.GetHeight(6.25f, 1.9999f), f.GetHeight(6.25f, 2.0f), 1e-2f);
}

TEST(GeoHeightField, HeightIsEvaluatedInDouble) {
    // Find a point whose height comes out differently when the blend is computed in float.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> val(-1000.0f, 1000.0f), frac(0.0f, 1.0f);
    int differing = 0;
    for (int n = 0; n < 200 && differing < 5; ++n) {
        const float h00 = val(rng), h10 = val(rng), h01 = val(rng) * 1e-3f, h11 = val(rng);
        const CGeoHeightField f = MakeField(2, 2, [&](uint32_t i, uint32_t j) {
            return i == 0 ? (j == 0 ? h00 : h01) : (j == 0 ? h10 : h11);
        });
        // With fy ≤ fx the point lies in the triangle (0, 0), (1, 0), (1, 1). Its height is h10
        // plus (h11 − h10) · fy plus (h00 − h10) · (1 − fx), the formula used in both versions
        // below.
        const float fx = frac(rng), fy = std::min(fx, frac(rng));  // cell (0, 0) is even; fx ≥ fy
        // Volatile makes the compiler store the differences as real floats, so they cannot be kept
        // in higher precision.
        volatile float a = h11 - h10, b = h00 - h10, one = 1.0f;
        const float asFloat = h10 + a * fy + b * (one - fx);
        const float asDouble = float(h10 + (double(h11) - h10) * fy + (double(h00) - h10) * (1.0 - fx));
        // Equal results say nothing about the precision used, so such draws are skipped. The count
        // at the end makes sure the test compared something.
        if (asFloat == asDouble) continue;
        ++differing;
        EXPECT_EQ(f.GetHeight(fx, fy), asDouble);
    }
    EXPECT_GT(differing, 0);
}

TEST(GeoHeightField, IndicesWrapPastTheLastColumnAndRow) {
    const CGeoHeightField f = RandomField(4, 4, 21);
    EXPECT_EQ(f.GetHeight(4.0f, 1.0f), f.GetSample(0, 1));
    EXPECT_EQ(f.GetHeight(1.0f, 4.0f), f.GetSample(1, 0));
    // On four columns and rows, 9 becomes 1 and 6 becomes 2.
    EXPECT_EQ(f.GetHeight(9.0f, 6.0f), f.GetSample(1, 2));
    // The last column's cell uses the first column as its right edge.
    EXPECT_NEAR(f.GetHeight(3.5f, 1.0f), 0.5f * (f.GetSample(3, 1) + f.GetSample(0, 1)), 1e-5f);
    EXPECT_NEAR(f.GetHeight(4.25f, 1.5f), f.GetHeight(0.25f, 1.5f), 1e-5f);
    EXPECT_EQ(f.GetSample(5, 6), f.GetSample(1, 2));
    const float h00 = f.GetSample(3, 3), h10 = f.GetSample(0, 3), h01 = f.GetSample(3, 0), h11 = f.GetSample(0, 0);
    const CMatVector3 n = f.GetNormal(3, 3);
    // The x part is the sum of the two slopes along x, negated, and z is built the same way. Two
    // slopes are summed, not averaged, so y is 2 for cells of size 1.
    const CMatVector3 expected = CMatVector3(h00 + h01 - h10 - h11, 2, h00 + h10 - h01 - h11).GetNormalized();
    EXPECT_NEAR(n.x, expected.x, 1e-6f);
    EXPECT_NEAR(n.y, expected.y, 1e-6f);
    EXPECT_NEAR(n.z, expected.z, 1e-6f);
}

TEST(GeoHeightField, NormalsFollowTheSlopeAndCellSize) {
    // Columns alternate between 0 and 2, so the cell at column 0 rises along x and its normal
    // leans towards −x.
    CGeoHeightField f = MakeField(4, 4, [](uint32_t i, uint32_t) { return 2.0f * float(i % 2); });
    const float r = std::sqrt(0.5f);
    f.SetSize(8, 8);  // cells of 2: a rise of 2 over 2 is 45°
    const CMatVector3 n = f.GetNormal(0, 1);
    EXPECT_NEAR(n.x, -r, 1e-6f);
    EXPECT_NEAR(n.y, r, 1e-6f);
    EXPECT_EQ(n.z, 0.0f);
    // Cell indices do not wrap here, unlike in GetSample and GetHeight: the first index past the
    // end gives a zero vector.
    EXPECT_EQ(f.GetNormal(4, 0), CMatVector3());
    EXPECT_EQ(f.GetNormal(0, 4), CMatVector3());
    const CGeoHeightField empty(0, 0);
    EXPECT_EQ(empty.GetNormal(0, 0), CMatVector3());
    EXPECT_EQ(empty.GetHeight(0.5f, 0.5f), 0.0f);  // no levels: no sample read
    EXPECT_EQ(empty.GetBoundingBox(), CGeoAABox());
    EXPECT_EQ(empty.IntersectRay({{0, 1, 0}, {1, -1, 1}}, 0).hit, 0);
}

TEST(GeoHeightField, PyramidHoldsTheMaximumOfEachFootprint) {
    for (auto [w, h] : {std::pair{8u, 8u}, {8u, 2u}, {1u, 4u}, {16u, 4u}}) {
        CGeoHeightField f = RandomField(w, h, w * 31 + h);
        EXPECT_EQ(f.GetChangeCounter(), 1u);
        float lowest = FLT_MAX, highest = -FLT_MAX;
        for (uint32_t j = 0; j < h; ++j)
            for (uint32_t i = 0; i < w; ++i)
                lowest = std::min(lowest, f.GetSample(i, j)), highest = std::max(highest, f.GetSample(i, j));
        EXPECT_EQ(f.GetMinHeight(), lowest);
        EXPECT_EQ(f.GetMaxHeight(), highest);
        for (uint32_t l = 1; l < f.GetLevelCount(); ++l) {
            // An entry's footprint follows from the ratio of sizes, which also holds once one side
            // has stopped at 1. At 8 × 2, level 3 has 2 × 1 entries of 4 × 2 cells.
            const uint32_t sx = w / f.GetLevelColumns(l), sz = h / f.GetLevelRows(l);  // cells per entry
            for (uint32_t j = 0; j < f.GetLevelRows(l); ++j)
                for (uint32_t i = 0; i < f.GetLevelColumns(l); ++i) {
                    float m = -FLT_MAX;  // the samples at the corners of the entry's cells
                    // The upper bounds are inclusive because cells share corners: two cells have
                    // three samples across. For the last entry the extra sample wraps to index 0.
                    for (uint32_t b = j * sz; b <= (j + 1) * sz; ++b)
                        for (uint32_t a = i * sx; a <= (i + 1) * sx; ++a) m = std::max(m, f.GetSample(a, b));
                    EXPECT_EQ(f.GetEntry(l, i, j), m) << w << "x" << h << " level " << l;
                }
        }
        // The counter goes up with a further update even though no sample has changed.
        f.UpdateLevels();
        EXPECT_EQ(f.GetChangeCounter(), 2u);
    }
}

TEST(GeoHeightField, RangesCellsAndBounds) {
    CGeoHeightField f = MakeField(4, 4, [](uint32_t i, uint32_t j) { return float(i + 10 * j); });
    f.SetSize(8, 4);
    float lo = 0, hi = 0;
    // The ends are exclusive, so the lowest sample is 1 + 10 and the highest 2 + 20.
    f.GetMinMax(1, 3, 1, 3, lo, hi);  // columns 1..2, rows 1..2
    EXPECT_EQ(lo, 11.0f);
    EXPECT_EQ(hi, 22.0f);
    f.GetMinMax(2, 2, 3, 3, lo, hi);  // empty: the start sample
    EXPECT_EQ(lo, 32.0f);
    EXPECT_EQ(hi, 32.0f);
    // GetRangeBox takes in both end samples, unlike GetMinMax. Its heights go from sample (1, 0) =
    // 1 to sample (2, 3) = 32, and x is doubled by the cell size.
    EXPECT_EQ(f.GetRangeBox(1, 2, 0, 3), CGeoAABox(2, 1, 0, 4, 32, 3));
    // The levels store maxima only, so the bottom of the box is 0, the lowest height of the field,
    // and not the cell's own 21.
    EXPECT_EQ(f.GetCellBox(1, 2, 1), CGeoAABox(2, 0, 2, 4, 32, 3));  // level 1 entry: max of its corners
    // One entry of level 2 covers 2 × 2 cells, so its highest corner is sample (2, 2) = 22.
    EXPECT_EQ(f.GetCellBox(0, 0, 2), CGeoAABox(0, 0, 0, 4, 22, 2));
    EXPECT_EQ(f.GetCellBox(0, 0, f.GetLevelCount() - 1), CGeoAABox(0, 0, 0, 8, 33, 4));
    EXPECT_EQ(f.GetBoundingBox(), CGeoAABox(0, 0, 0, 8, 33, 4));
}

TEST(GeoHeightField, WriteThenReadKeepsEverythingButTheCounter) {
    CGeoHeightField f = RandomField(8, 4, 99);
    f.SetSize(20, 12);
    // MakeField has already updated once, so these two calls bring the counter to 3. SetSize
    // leaves it alone.
    f.UpdateLevels();
    f.UpdateLevels();  // counter 3
    CBaseMemoryStreamOutput out;
    f.Write(out);
    // The header is nine 32-bit words: tag, version, the counter as low and high half, columns,
    // rows, two sizes and the sample count. The samples of all levels follow it.
    ASSERT_EQ(out.GetSize(), 36 + 4 * f.GetSampleCount());
    uint32_t words[9];
    std::memcpy(words, out.GetData(), sizeof(words));
    EXPECT_EQ(words[0], 0x0046451Du);
    EXPECT_EQ(words[1], 2u);
    EXPECT_EQ(words[2], 3u);
    EXPECT_EQ(words[3], 0u);
    EXPECT_EQ(words[4], 8u);
    EXPECT_EQ(words[5], 4u);
    float sizes[2];
    std::memcpy(sizes, &words[6], sizeof(sizes));
    EXPECT_EQ(sizes[0], 20.0f);
    EXPECT_EQ(sizes[1], 12.0f);
    EXPECT_EQ(words[8], f.GetSampleCount());
    EXPECT_EQ(std::memcmp(out.GetData() + 36, f.GetSamples(), 4 * f.GetSampleCount()), 0);

    const CGeoHeightField g = ReadField(std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize()));
    // The counter is written but not taken back, so a field that was read starts at 0.
    EXPECT_EQ(g.GetChangeCounter(), 0u);
    EXPECT_EQ(g.GetLevelCount(), f.GetLevelCount());
    EXPECT_EQ(g.GetSampleCount(), f.GetSampleCount());
    EXPECT_EQ(std::memcmp(g.GetSamples(), f.GetSamples(), 4 * f.GetSampleCount()), 0);
    EXPECT_EQ(g.GetSizeX(), 20.0f);
    EXPECT_EQ(g.GetCellSizeX(), 2.5f);
    EXPECT_EQ(g.GetCellSizeZ(), 3.0f);
    // The inverse is derived from the sizes read: 8 columns over 20 units.
    EXPECT_EQ(g.GetInvCellSizeX(), 0.4f);
    EXPECT_EQ(g.GetMinHeight(), f.GetMinHeight());
    EXPECT_EQ(g.GetBoundingBox(), f.GetBoundingBox());
}

// The levels are not zeroed before a read fills them: a field read where one of other heights and the same
// size was just freed (its samples likely still in the memory handed out) writes back the bytes it read.
TEST(GeoHeightField, AFieldReadWhereAnotherWasFreedWritesBackTheBytesRead) {
    CGeoHeightField source = RandomField(16, 8, 5);
    source.SetSize(22.4f, 11.2f);
    CBaseMemoryStreamOutput first;
    source.Write(first);
    const std::vector<uint8_t> bytes(first.GetData(), first.GetData() + first.GetSize());

    // The other field's heights reach up to 50 against 10 in the source, so leftovers would show
    // up in the comparison. The inner braces free it before the read allocates.
    for (uint32_t seed : {6u, 7u}) {
        { const CGeoHeightField other = RandomField(16, 8, seed, 50.0f); }
        const CGeoHeightField read = ReadField(bytes);
        CBaseMemoryStreamOutput second;
        read.Write(second);
        ASSERT_EQ(second.GetSize(), bytes.size());
        // All but the change counter (words 2 and 3), which reading resets.
        EXPECT_EQ(std::memcmp(second.GetData(), bytes.data(), 8), 0);
        EXPECT_EQ(std::memcmp(second.GetData() + 16, bytes.data() + 16, bytes.size() - 16), 0);
        EXPECT_EQ(read.GetMinHeight(), source.GetMinHeight());
    }
}

TEST(GeoHeightField, ReadsTheOlderLayouts) {
    std::vector<float> level0(16);
    // 7 and 16 share no factor, so the heights are 0 to 15 once each in mixed order. The checks
    // for maximum 15 and minimum 0 rely on this.
    for (size_t n = 0; n < 16; ++n) level0[n] = float((n * 7) % 16);
    // Without the tag: width, height, size x, one skipped float, size z, then level 0 only.
    Bytes untagged;
    // The extra word at the end must stay unread, which the stream position of 84 confirms.
    untagged.U32(4).U32(4).F32(8).F32(123.0f).F32(4).Floats(level0).U32(0xCAFEF00D);
    CBaseMemoryStreamInput in(untagged.Data().data(), uint32_t(untagged.Data().size()), false);
    const CGeoHeightField a(in);
    EXPECT_EQ(in.Tell(), 20u + 64u);  // three floats after the height, then 16 samples
    EXPECT_EQ(a.GetLevelCount(), 4u);
    EXPECT_EQ(std::memcmp(a.GetSamples(), level0.data(), 64), 0);
    EXPECT_EQ(a.GetMaxHeight(), 15.0f);  // the pyramid was rebuilt
    // Rebuilding the levels counts as an update, so this layout starts at 1. Version 1 brings its
    // levels along and starts at 0.
    EXPECT_EQ(a.GetChangeCounter(), 1u);
    EXPECT_EQ(a.GetCellSizeX(), 2.0f);
    EXPECT_EQ(a.GetSizeZ(), 4.0f);

    // Version 1: the tag without the change counter, all levels stored.
    const CGeoHeightField built = MakeField(4, 4, [&](uint32_t i, uint32_t j) { return level0[j * 4 + i]; });
    Bytes v1;
    v1.U32(0x0046451D).U32(1).U32(4).U32(4).F32(8).F32(4).U32(built.GetSampleCount());
    v1.Floats(std::vector<float>(built.GetSamples(), built.GetSamples() + built.GetSampleCount()));
    const CGeoHeightField b = ReadField(v1.Data());
    EXPECT_EQ(b.GetChangeCounter(), 0u);
    EXPECT_EQ(std::memcmp(b.GetSamples(), built.GetSamples(), 4 * built.GetSampleCount()), 0);
    EXPECT_EQ(b.GetMinHeight(), 0.0f);

    // Another version after the tag: an empty field, nothing further read.
    Bytes v3;
    v3.U32(0x0046451D).U32(3).U32(4).U32(4);
    CBaseMemoryStreamInput in3(v3.Data().data(), uint32_t(v3.Data().size()), false);
    const CGeoHeightField c(in3);
    EXPECT_TRUE(c.IsEmpty());
    // Tag and version are 8 bytes. The sizes behind them stay unread and no exception is thrown.
    EXPECT_EQ(in3.Tell(), 8u);
}

TEST(GeoHeightField, ReadsWhatTheSizesCallForAndRefusesWhatCannotBeRead) {
    // Samples over all levels: two full levels, then halving (never below 1) until both reach 1.
    auto levelSamples = [](uint32_t w, uint32_t h) {
        // For 4 × 2 this is 16 for the two full levels, then 2 and 1, 19 in all. The sum is kept
        // in 64 bits so that large sizes do not overflow it.
        uint64_t total = 2ull * w * h;
        for (int levels = 2; (w > 1 || h > 1) && levels < 14; ++levels)
            w = std::max(w / 2, 1u), h = std::max(h / 2, 1u), total += uint64_t(w) * h;
        return total;
    };
    auto tagged = [&](uint32_t w, uint32_t h, int64_t countDelta, size_t samples) {
        // The count word and the number of floats that follow are set separately, so a case can
        // falsify one and leave the other right.
        Bytes b;
        b.U32(0x0046451D).U32(2).U32(0).U32(0).U32(w).U32(h).F32(1).F32(1);
        const uint64_t n = w && h ? levelSamples(w, h) : 0;
        b.U32(uint32_t(int64_t(n) + countDelta)).Floats(std::vector<float>(samples, 1.0f));
        return b.Data();
    };
    auto untagged = [](uint32_t w, uint32_t h, size_t samples) {
        // This layout has level 0 alone, so samples is simply width times height when the data is
        // complete.
        Bytes b;
        b.U32(w).U32(h).F32(1).F32(0).F32(1).Floats(std::vector<float>(samples, 1.0f));
        return b.Data();
    };
    // The count word is not trusted: the sizes say how many samples follow, and that many are read.
    const struct {
        std::vector<uint8_t> data;
        uint32_t levels;
        uint32_t bytesRead;
    } good[] = {
        {tagged(4, 2, 0, 19), 4, 36 + 19 * 4},
        {tagged(4, 2, 1, 19), 4, 36 + 19 * 4},     // count word one too high, samples all there
        {tagged(4, 2, -1, 19), 4, 36 + 19 * 4},    // one too low
        {tagged(4, 2, 1000, 25), 4, 36 + 19 * 4},  // nonsense count; the rest of the stream is not read
        {tagged(0, 0, 0, 0), 0, 36},               // an empty field
        {tagged(0, 4, 7, 0), 0, 36},
        {untagged(2, 2, 4), 3, 20 + 16},
        {untagged(0, 2, 0), 0, 20},
    };
    // Each case checks both the result and the stream position, since reading too much would spoil
    // whatever comes next in the stream.
    for (size_t n = 0; n < std::size(good); ++n) {
        CBaseMemoryStreamInput in(good[n].data.data(), uint32_t(good[n].data.size()), false);
        const CGeoHeightField f(in);
        EXPECT_EQ(f.GetLevelCount(), good[n].levels) << "case " << n;
        EXPECT_EQ(in.Tell(), good[n].bytesRead) << "case " << n;
        if (!f.IsEmpty()) {
            EXPECT_EQ(f.GetMaxHeight(), 1.0f) << "case " << n;
        }
    }
    // Sides of 3, 5 or 6 are refused for not being powers of two, though enough samples follow. A
    // side of 8192 is beyond what a stream may hold, even if the constructor takes it. The 4096 ×
    // 4096 case would need 39,146,837 samples, about 157 MB, and brings four. Three bytes do not
    // fill the first word.
    const std::vector<uint8_t> bad[] = {
        tagged(3, 4, 0, 64),   tagged(8192, 1, 0, 64),  tagged(6, 2, 0, 64), tagged(4, 2, 0, 18),
        tagged(4, 2, 1, 18),   // a count word that matches the bytes does not make up for missing samples
        tagged(4096, 4096, 0, 4),  // samples the bytes cannot hold: refused before allocating
        untagged(2, 5, 10),    untagged(8192, 2, 4),    untagged(2, 2, 3),   std::vector<uint8_t>(3, 0),
    };
    for (size_t n = 0; n < std::size(bad); ++n)
        EXPECT_THROW(ReadField(bad[n]), CBaseStreamException) << "case " << n;
}

TEST(GeoHeightField, AnEmptyFieldWritesAndReadsBackEmpty) {
    const CGeoHeightField empty(0, 0);
    CBaseMemoryStreamOutput out;
    empty.Write(out);
    // Without levels the header is all there is, nine words of four bytes.
    ASSERT_EQ(out.GetSize(), 36u);
    const CGeoHeightField back = ReadField(std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize()));
    EXPECT_TRUE(back.IsEmpty());
    EXPECT_EQ(back.GetSampleCount(), 0u);
    EXPECT_EQ(back.GetBoundingBox(), CGeoAABox());
}

TEST(GeoHeightField, RayDescentFindsTheNearestCell) {
    CGeoHeightField f = RandomField(16, 8, 1234, 6.0f);
    // Cells become 2 × 1.5, the divisors that turn hit points back into cell positions below.
    f.SetSize(32, 12);
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> px(-4, 36), py(-2, 14), pz(-4, 16), dir(-1, 1);
    int hits = 0, misses = 0;
    for (int n = 0; n < 600; ++n) {
        // Starting points spread a little past the field on all sides. The order in which the
        // arguments are drawn is up to the compiler, so the checks must not depend on particular
        // rays.
        CMatVector3 o(px(rng), py(rng), pz(rng)), d(dir(rng) * 30, dir(rng) * 15, dir(rng) * 20);
        if (n % 10 == 1) d.x = 0;           // no motion along x
        if (n % 10 == 2) d.x = d.z = 0;     // vertical
        // Negative zero equals zero, yet its reciprocal is minus infinity, so a descent going by
        // reciprocals or signs meets a case of its own.
        if (n % 10 == 3) d.z = -0.0f;
        if (n % 10 == 4) d.y = 0;           // level
        const CGeoRay ray(o, d);
        const CGeoHeightFieldHit hit = f.IntersectRay(ray, 0);
        const Brute ref = BruteForce(f, ray);
        ASSERT_EQ(hit.hit != 0, ref.hit) << "ray " << n;
        if (!ref.hit) {
            ++misses;
            continue;
        }
        ++hits;
        EXPECT_NEAR(hit.t, ref.t, 1e-4) << "ray " << n;
        EXPECT_NEAR(hit.point.x, ref.point.x, 1e-3f);
        EXPECT_NEAR(hit.point.y, ref.point.y, 1e-3f);
        EXPECT_NEAR(hit.point.z, ref.point.z, 1e-3f);
        EXPECT_NEAR(hit.point.y, f.GetHeight(hit.point.x / 2, hit.point.z / 1.5f), 1e-3f);
        // The column is a whole number and the position is not, so they may differ by almost one
        // within the cell. The extra 0.001 covers rounding at an edge.
        EXPECT_NEAR(float(hit.column), hit.point.x / 2, 1.001f);
        EXPECT_NEAR(float(hit.row), hit.point.z / 1.5f, 1.001f);
    }
    // Both outcomes must be frequent, or agreement with the brute-force search would say little.
    EXPECT_GT(hits, 50);
    EXPECT_GT(misses, 50);
}

TEST(GeoHeightField, RayMissesAndStopLevels) {
    CGeoHeightField f = MakeField(8, 8, [](uint32_t i, uint32_t j) { return i == 5 && j == 2 ? 9.0f : 1.0f; });
    // The ground lies at 1 and a spike of 9 stands on sample (5, 2). Falling from 5, a length of
    // 3.9 stops at 1.1 and misses, while 4 ends on the ground at t = 1 and still counts.
    struct Case {
        CGeoRay ray;
        int hit;
    } cases[] = {
        {{{4.3f, 5, 4.6f}, {0, 3, 0}}, 0},      // pointing away
        {{{4.3f, 5, 4.6f}, {0, -3.9f, 0}}, 0},  // ends before reaching the ground (t = 1 stops it)
        {{{4.3f, 5, 4.6f}, {0, -4, 0}}, 1},     // ends exactly on it
        {{{-9, 5, 4}, {-5, -10, 0}}, 0},        // beside the field, moving away from it
        {{{4.3f, 0.5f, 4.6f}, {0, -3, 0}}, 0},  // below the surface
        {{{20, 5, 4}, {4, -10, 0}}, 0},         // starts beyond the extent
        {{{0.5f, 8, 2.05f}, {9, 0, 0}}, 1},     // level, below the spike's top: only the spike's slope
    };
    for (const auto& c : cases) EXPECT_EQ(f.IntersectRay(c.ray, 0).hit, c.hit) << c.ray.origin.x;

    const CGeoRay level({0.5f, 8, 2.05f}, {9, 0, 0});
    const CGeoHeightFieldHit exact = f.IntersectRay(level, 0);
    EXPECT_EQ(exact.column, 4u);  // cell (4, 2) rises to the spike sample (5, 2) at its far corner
    EXPECT_EQ(exact.row, 2u);
    // An 8 × 8 field has five levels, so the stops tried here are 1 to 3.
    const uint32_t top = f.GetLevelCount() - 1;
    for (uint32_t stop = 1; stop < top; ++stop) {
        const CGeoHeightFieldHit coarse = f.IntersectRay(level, stop);
        ASSERT_EQ(coarse.hit, 1) << stop;
        // The first entry of that level whose footprint holds the spike; no point is computed.
        const uint32_t cells = 8 / f.GetLevelColumns(stop);
        // Column and row count entries of the stop level. With stop 3 an entry spans 4 cells, so
        // cell (4, 2) becomes entry (1, 0).
        EXPECT_EQ(coarse.column, 4 / cells) << stop;
        EXPECT_EQ(coarse.row, 2 / cells) << stop;
        EXPECT_EQ(coarse.point, CMatVector3());
        // t is the projection of the point onto the ray, (point − origin) · d / (d · d). As the
        // point is still the origin of space, the value is negative and says nothing about the
        // distance.
        EXPECT_FLOAT_EQ(coarse.t, -(0.5f * 9) / 81.0f);
    }
    // Only children are matched against the stop level: the root itself is never the answer.
    for (uint32_t stop : {top, top + 1}) EXPECT_EQ(f.IntersectRay(level, stop).hit, 0) << stop;
    const CGeoHeightFieldHit none = f.IntersectRay({{4.3f, 5, 4.6f}, {0, 3, 0}}, 0);
    EXPECT_FLOAT_EQ(none.t, -(5.0f * 3) / 9.0f);  // from (0, 0, 0) when nothing was hit
    // A 1 × 1 field is its own top level.
    const CGeoHeightField single = MakeField(1, 1, [](uint32_t, uint32_t) { return 3.0f; });
    // All four corners of the single cell wrap to the same sample, so the surface is flat at 3 and
    // the ray meets it half way.
    const CGeoHeightFieldHit one = single.IntersectRay({{0.5f, 5, 0.25f}, {0, -4, 0}}, 0);
    ASSERT_EQ(one.hit, 1);
    EXPECT_FLOAT_EQ(one.point.y, 3.0f);
}

TEST(GeoHeightField, GridSamplerBlendsLevelEntries) {
    const CGeoHeightField f = RandomField(8, 4, 4242);
    // At the centre of a level's entry the value is the entry itself.
    for (uint32_t l = 1; l < f.GetLevelCount(); ++l) {
        // Positions are given in cells at any level, so an entry that spans cx cells has its
        // centre at (i + 0.5) · cx.
        const float cx = float(8 / f.GetLevelColumns(l)), cz = float(4 / f.GetLevelRows(l));
        for (uint32_t j = 0; j < f.GetLevelRows(l); ++j)
            for (uint32_t i = 0; i < f.GetLevelColumns(l); ++i)
                EXPECT_EQ(f.GetLevelHeight((i + 0.5f) * cx, (j + 0.5f) * cz, l), f.GetEntry(l, i, j)) << l;
    }
    // Half-way between two entries of level 1, and wrapping past the last column.
    EXPECT_FLOAT_EQ(f.GetLevelHeight(2.0f, 1.5f, 1), 0.5f * (f.GetEntry(1, 1, 1) + f.GetEntry(1, 2, 1)));
    // The centres of columns 7 and 0 lie at 7.5 and, wrapped, at 8.5. Position 8 is midway between
    // them.
    EXPECT_FLOAT_EQ(f.GetLevelHeight(8.0f, 1.5f, 1), 0.5f * (f.GetEntry(1, 7, 1) + f.GetEntry(1, 0, 1)));
    EXPECT_FLOAT_EQ(f.GetLevelHeight(2.5f, 4.0f, 1), 0.5f * (f.GetEntry(1, 2, 3) + f.GetEntry(1, 2, 0)));

    const CGeoGridSampler s(f, 8.0f, 1.5f, 1);
    EXPECT_EQ(s.column0, 7);
    EXPECT_EQ(s.column1, 0);
    // The mask is the level's width less one, which wraps an index with a bitwise and because
    // widths are powers of two.
    EXPECT_EQ(s.columnMask, 7);
    EXPECT_EQ(s.scale, 1.0f);
    EXPECT_FLOAT_EQ(s.slope, f.GetEntry(1, 0, 1) - f.GetEntry(1, 7, 1));

    // Level 0 with samples equal to their column: a unit step moves two samples.
    const CGeoHeightField ramp = MakeField(16, 2, [](uint32_t i, uint32_t) { return float(i); });
    // At level 0 the position is scaled by 2 and shifted back by half an entry, so 2.0 becomes
    // 3.5. The slope is per unit of position and so is 2 as well.
    const CGeoGridSampler a(ramp, 2.0f, 0.25f, 0), b(ramp, 3.0f, 0.25f, 0);
    EXPECT_EQ(a.scale, 2.0f);
    EXPECT_FLOAT_EQ(b.value - a.value, 2.0f);
    EXPECT_FLOAT_EQ(a.value, 3.5f);
    EXPECT_FLOAT_EQ(a.slope, 2.0f);
    // A level that does not exist gives 0, without reading past the samples.
    const CGeoGridSampler missing(ramp, 2.0f, 0.25f, 40);
    EXPECT_EQ(missing.value, 0.0f);
    EXPECT_EQ(ramp.GetLevelHeight(1, 1, 40), 0.0f);
}

TEST(GeoHeightField, GenerateSmoothsSeededNoise) {
    CGeoHeightField raw(4, 2);
    raw.Generate(10.0f, 0.5f, 0, 2.0f, 17);
    // Repeats the generator with the same two arguments, so its numbers must match sample by
    // sample. Drawing one number more or less inside Generate would shift the rest.
    CMatRandom r(17, 0xEA8965F5u);
    for (uint32_t n = 0; n < 8; ++n) {
        const float u = r.GetFloat();
        // With no smoothing passes a sample is the amplitude times the random number raised to the
        // exponent, here 2.
        EXPECT_FLOAT_EQ(raw.GetSamples()[n], 10.0f * u * u) << n;
    }
    EXPECT_EQ(raw.GetChangeCounter(), 1u);

    // One pass on a 4 × 2 field, row runs then column runs, each warm-up, forward, warm-up, backward.
    CGeoHeightField smooth(4, 2);
    smooth.Generate(10.0f, 0.5f, 1, 2.0f, 17);
    // Takes the eight samples of level 0 from the unsmoothed field as the starting state. The work
    // is done in double, hence the tolerance below.
    std::vector<double> g(raw.GetSamples(), raw.GetSamples() + 8);
    double lowest = 1e30;
    auto run = [&](std::vector<size_t> idx, bool track) {
        double s = 0;
        // The warm-up runs over the line without writing, so that s starts near the value it would
        // carry over from the far end of a wrapping field. For 8, 0 it goes 4, 2, and the forward
        // run then writes 5, 2.5.
        for (size_t k : idx) s += 0.5 * (g[k] - s);
        for (size_t k : idx) s += 0.5 * (g[k] - s), g[k] = s, lowest = track ? std::min(lowest, s) : lowest;
        // The state is cleared before the way back, which has its own warm-up and works on the
        // values just written.
        s = 0;
        for (auto it = idx.rbegin(); it != idx.rend(); ++it) s += 0.5 * (g[*it] - s);
        for (auto it = idx.rbegin(); it != idx.rend(); ++it)
            s += 0.5 * (g[*it] - s), g[*it] = s, lowest = track ? std::min(lowest, s) : lowest;
    };
    run({0, 1, 2, 3}, false);
    run({4, 5, 6, 7}, false);
    // Columns must follow the rows, since they smooth the rows' results. Only these runs track the
    // lowest value.
    for (size_t c = 0; c < 4; ++c) run({c, c + 4}, true);
    // The lowest value also counts those of the forward run, which the way back overwrites. It can
    // lie below the final minimum, so the smoothed field need not touch 0.
    for (uint32_t n = 0; n < 8; ++n) EXPECT_NEAR(smooth.GetSamples()[n], g[n] - lowest, 1e-5) << n;

    CGeoHeightField a(32, 32), b(32, 32), c(32, 32);
    a.Generate(50.0f, 0.3f, 3, 1.5f, 5);
    b.Generate(50.0f, 0.3f, 3, 1.5f, 5);
    c.Generate(50.0f, 0.3f, 3, 1.5f, 6);
    // Compares all levels byte by byte: the same seed must give the same field. The different seed
    // is compared on level 0 alone.
    EXPECT_EQ(std::memcmp(a.GetSamples(), b.GetSamples(), 4 * a.GetSampleCount()), 0);
    EXPECT_NE(std::memcmp(a.GetSamples(), c.GetSamples(), 4 * 32 * 32), 0);
    EXPECT_GE(a.GetMinHeight(), 0.0f);
    // The raw heights lie between 0 and 50, and smoothing averages them, so the range can only
    // shrink.
    EXPECT_LT(a.GetMaxHeight() - a.GetMinHeight(), 50.0f);
}
