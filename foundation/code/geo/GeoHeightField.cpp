/*
 * Stores a grid of heights with a pyramid of maxima above it, and answers height, normal, box and
 * ray queries. SetupLevels lays all levels out in one array: level 0 holds the samples, level 1
 * the maximum of each cell's corners, and each later level the maxima of 2 × 2 entries below.
 * RebuildLevels fills them from level 0, so code that changes samples must call UpdateLevels
 * before boxes, the maximum height or rays are right again. A ray starts at the top entry and
 * descends only into entries whose height range it meets, until it reaches the two triangles of a
 * cell or the requested stop level.
 */
#include "GeoHeightField.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

#include "BaseStream.h"
#include "GeoGridSampler.h"
#include "GeoRay.h"
#include "MatRandom.h"
#include "MatScalar.h"

static_assert(std::endian::native == std::endian::little, "samples are read and written as stored");

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();

// 0 is an empty field; anything else must be a power of two the level tables can hold.
bool IsValidSize(uint32_t n) { return n == 0 || (n <= CGeoHeightField::kMaxSize && std::has_single_bit(n)); }

// Total samples over all levels of a width × height field (the level rule of SetupLevels).
uint64_t LevelSampleCount(uint32_t width, uint32_t height) {
    // Levels 0 and 1 are both full size, hence the factor 2. A 4 × 4 field has 16 + 16 + 4 + 1 =
    // 37 samples in 4 levels. The loop must stay in step with SetupLevels, because Read checks the
    // stream's length against this count.
    uint64_t total = uint64_t(width) * height * 2;
    uint32_t levels = 2;
    while ((width >> 1 || height >> 1) && levels < CGeoHeightField::kMaxLevels) {
        width = std::max(width >> 1, 1u);
        height = std::max(height >> 1, 1u);
        total += uint64_t(width) * height;
        ++levels;
    }
    return total;
}

// A range of ray parameters; enter > exit means it is empty.
struct Interval {
    float enter;
    float exit;
};

// Parameters where o + t·d crosses lo and hi, entry first. A zero d gives the whole line when o lies in
// [lo, hi] and an empty interval otherwise (the reciprocal would turn the boundary cases into NaN).
Interval SlabOf(float o, float d, float lo, float hi) {
    if (d == 0.0f) return o >= lo && o <= hi ? Interval{-kInf, kInf} : Interval{kInf, -kInf};
    const float r = 1.0f / d;
    const float a = (lo - o) * r, b = (hi - o) * r;
    return r > 0.0f ? Interval{a, b} : Interval{b, a};
}

bool Overlap(const Interval& a, const Interval& b) { return a.enter <= b.exit && b.enter <= a.exit; }
}  // namespace

// What one ray query carries through the recursion. It refers to the caller's ray, so it must not
// outlive the IntersectRay call.
struct CGeoHeightField::RayWalk {
    const CGeoRay& ray;
    uint32_t stopLevel;
    CGeoHeightFieldHit result;
};

CGeoHeightField::CGeoHeightField(uint32_t width, uint32_t height) {
    // The levels come first because SetSize divides by the level 0 dimensions. World size equals
    // sample count here, so cells are 1 × 1.
    SetupLevels(width, height);
    SetSize(float(width), float(height));
    m_MinHeight = 0.0f;
}

CGeoHeightField::CGeoHeightField(CBaseStreamInput& in) { Read(in); }

void CGeoHeightField::SetupLevels(uint32_t width, uint32_t height, bool zeroed) {
    // Everything is cleared before the size check, so a refused size leaves an empty field with
    // level count 0, which the queries test for.
    m_ChangeCounter = 0;
    m_LevelCount = 0;
    m_SampleCount = 0;
    std::fill(std::begin(m_LevelOffsets), std::end(m_LevelOffsets), 0u);
    std::fill(std::begin(m_LevelWidths), std::end(m_LevelWidths), 0u);
    std::fill(std::begin(m_LevelHeights), std::end(m_LevelHeights), 0u);
    m_Samples.clear();
    // Sizes whose sample count does not fit the 32-bit count (far beyond the 4,096 limit) stay empty too.
    if (width == 0 || height == 0 || LevelSampleCount(width, height) > UINT32_MAX) return;

    // Each level starts where the previous one ended: a 4 × 4 field gets offsets 0, 16, 32 and 36.
    auto addLevel = [&](uint32_t w, uint32_t h) {
        m_LevelOffsets[m_LevelCount] = m_SampleCount;
        m_LevelWidths[m_LevelCount] = w;
        m_LevelHeights[m_LevelCount] = h;
        m_SampleCount += w * h;
        ++m_LevelCount;
    };
    addLevel(width, height);
    addLevel(width, height);
    while ((width >> 1 || height >> 1) && m_LevelCount < kMaxLevels) {
        width = std::max(width >> 1, 1u);
        height = std::max(height >> 1, 1u);
        addLevel(width, height);
    }
    if (zeroed)
        m_Samples.assign(m_SampleCount, 0.0f);
    else
        m_Samples.resize(m_SampleCount);
}

void CGeoHeightField::SetSize(float sizeX, float sizeZ) {
    m_SizeX = sizeX;
    m_SizeZ = sizeZ;
    // Cell sizes and their inverses are derived here and not refreshed elsewhere, so new level
    // dimensions need another SetSize. A size of 512 over 256 columns gives 2 and 0.5.
    m_CellSizeX = static_cast<float>(double(sizeX) / m_LevelWidths[0]);
    m_CellSizeZ = static_cast<float>(double(sizeZ) / m_LevelHeights[0]);
    m_InvCellSizeX = static_cast<float>(double(m_LevelWidths[0]) / sizeX);
    m_InvCellSizeZ = static_cast<float>(double(m_LevelHeights[0]) / sizeZ);
}

float CGeoHeightField::GetEntry(uint32_t level, uint32_t column, uint32_t row) const {
    // The masks wrap indices only when the dimensions are powers of two: with w = 8, column 8
    // reads 0 and column −1 reads 7. The level itself is not checked.
    const uint32_t w = m_LevelWidths[level], h = m_LevelHeights[level];
    return m_Samples[m_LevelOffsets[level] + (row & (h - 1)) * w + (column & (w - 1))];
}

float CGeoHeightField::GetMaxHeight() const {
    return m_LevelCount ? m_Samples[m_LevelOffsets[m_LevelCount - 1]] : 0.0f;
}

void CGeoHeightField::ComputeMinHeight() {
    const uint32_t n = m_LevelWidths[0] * m_LevelHeights[0];
    // Level 0 lies at offset 0, so the first n samples are exactly the heights and no maxima are
    // mixed in.
    m_MinHeight = n ? *std::min_element(m_Samples.begin(), m_Samples.begin() + n) : 0.0f;
}

void CGeoHeightField::UpdateLevels() {
    RebuildLevels();
    // SetupLevels resets the counter, so a field read in the untagged layout ends at 1 and one
    // read in the tagged layout at 0.
    ++m_ChangeCounter;
}

void CGeoHeightField::RebuildLevels() {
    if (m_LevelCount != 0) {
        ComputeMinHeight();
        const uint32_t w = m_LevelWidths[0], h = m_LevelHeights[0];
        // Taking all four corners makes the entry an upper bound for both triangles of the cell,
        // which is what lets a ray skip it.
        float* level1 = &m_Samples[m_LevelOffsets[1]];
        for (uint32_t j = 0; j < h; ++j)
            for (uint32_t i = 0; i < w; ++i)
                level1[j * w + i] = std::max({GetSample(i, j), GetSample(i + 1, j), GetSample(i, j + 1),
                                              GetSample(i + 1, j + 1)});
        // A level whose dimension did not halve (it reached 1) reads its single row or column twice.
        for (uint32_t k = 2; k < m_LevelCount; ++k) {
            // Levels must be built in ascending order, as each reads the finished one below it.
            float* level = &m_Samples[m_LevelOffsets[k]];
            for (uint32_t j = 0; j < m_LevelHeights[k]; ++j)
                for (uint32_t i = 0; i < m_LevelWidths[k]; ++i)
                    level[j * m_LevelWidths[k] + i] =
                        std::max({GetEntry(k - 1, 2 * i, 2 * j), GetEntry(k - 1, 2 * i + 1, 2 * j),
                                  GetEntry(k - 1, 2 * i, 2 * j + 1), GetEntry(k - 1, 2 * i + 1, 2 * j + 1)});
        }
    }
}

void CGeoHeightField::Read(CBaseStreamInput& in) {
    uint32_t first = 0;
    in >> first;
    uint32_t width = 0, height = 0;
    float sizeX = 0.0f, sizeZ = 0.0f;
    // The first word selects the layout: the tag opens the versioned one, and any other value is
    // already the width of the older one.
    if (first == kTag) {
        uint32_t version = 0;
        in >> version;
        if (version != 1 && version != 2) return;  // unknown version: an empty field
        if (version == 2) {
            uint32_t counterLow = 0, counterHigh = 0;  // not kept: setting up the levels resets it
            in >> counterLow >> counterHigh;
        }
        in >> width >> height;
        if (!IsValidSize(width) || !IsValidSize(height)) in.ThrowReadError();
        in >> sizeX >> sizeZ;
        // The stored count is not trusted: the samples read are the ones the sizes call for, so a wrong
        // count word with all samples present still reads, and missing samples fail before allocating.
        uint32_t storedCount = 0;
        in >> storedCount;
        const uint64_t count = width && height ? LevelSampleCount(width, height) : 0;
        BaseRequireBytes(in, count, sizeof(float));
        SetupLevels(width, height, false);  // every level is read next
        SetSize(sizeX, sizeZ);
        if (m_SampleCount) in.Read(m_Samples.data(), m_SampleCount * uint32_t(sizeof(float)));
        // This layout stores every level but not the minimum, so only that is computed. The maxima
        // are taken as stored.
        ComputeMinHeight();
        return;
    }
    width = first;
    in >> height;
    if (!IsValidSize(width) || !IsValidSize(height)) in.ThrowReadError();
    // The older layout has three size values; the middle one is read only to reach the third.
    float skipped = 0.0f;
    in >> sizeX >> skipped >> sizeZ;
    BaseRequireBytes(in, uint64_t(width) * height, sizeof(float));
    SetupLevels(width, height);
    SetSize(sizeX, sizeZ);
    // Only level 0 is in the stream here, so UpdateLevels has to build the rest.
    if (m_SampleCount) in.Read(m_Samples.data(), width * height * uint32_t(sizeof(float)));
    UpdateLevels();
}

void CGeoHeightField::Write(CBaseStreamOutput& out) const {
    // The order must match the tagged branch of Read, with the 64-bit counter split into low and
    // high words. The levels must be up to date before writing, since Read does not rebuild them.
    out << kTag << kVersion << static_cast<uint32_t>(m_ChangeCounter) << static_cast<uint32_t>(m_ChangeCounter >> 32)
        << m_LevelWidths[0] << m_LevelHeights[0] << m_SizeX << m_SizeZ << m_SampleCount;
    if (m_SampleCount) out.Write(m_Samples.data(), m_SampleCount * uint32_t(sizeof(float)));
}

float CGeoHeightField::GetHeight(float u, float v) const {
    if (m_LevelCount == 0) return 0.0f;
    // u and v count samples, not world units: the whole part picks the cell and the fraction the
    // place in it.
    const int i = MatTruncToInt(u), j = MatTruncToInt(v);
    const double fx = double(u) - i, fy = double(v) - j;
    const uint32_t ci = static_cast<uint32_t>(i), rj = static_cast<uint32_t>(j);
    const double h00 = GetSample(ci, rj), h10 = GetSample(ci + 1, rj), h01 = GetSample(ci, rj + 1),
                 h11 = GetSample(ci + 1, rj + 1);
    double h;
    // The diagonal alternates like a chessboard, and IntersectCell must split cells the same way
    // or rays would hit a different surface. In cell (0, 0) at fx = 0.75, fy = 0.25 the first
    // formula gives h10 + (h11 − h10)·0.25 + (h00 − h10)·0.25.
    if (((ci ^ rj) & 1) == 0) {
        // Diagonal from corner (0, 0) to (1, 1).
        h = fx >= fy ? h10 + (h11 - h10) * fy + (h00 - h10) * (1.0 - fx)
                     : h01 + (h00 - h01) * (1.0 - fy) + (h11 - h01) * fx;
    } else {
        // Diagonal from corner (1, 0) to (0, 1).
        h = fx + fy < 1.0 ? h00 + (h01 - h00) * fy + (h10 - h00) * fx
                          : h11 + (h10 - h11) * (1.0 - fy) + (h01 - h11) * (1.0 - fx);
    }
    return static_cast<float>(h);
}

float CGeoHeightField::GetLevelHeight(float u, float v, uint32_t level) const {
    // The sampler's scale applies: at level 0 one unit of u spans two samples, while in GetHeight
    // it spans one. A missing level gives 0.
    return CGeoGridSampler(*this, u, v, level).value;
}

CMatVector3 CGeoHeightField::GetNormal(uint32_t a, uint32_t b) const {
    if (m_LevelCount == 0 || a >= m_LevelWidths[0] || b >= m_LevelHeights[0]) return {};
    const double h00 = GetSample(a, b), h10 = GetSample(a + 1, b), h01 = GetSample(a, b + 1),
                 h11 = GetSample(a + 1, b + 1);
    const double cx = m_CellSizeX, cz = m_CellSizeZ;
    // This is (−slope x, 1, −slope z) times 2·cx·cz, which avoids dividing by the cell sizes; each
    // slope averages two opposite edges. With 1 × 1 cells, h10 = h11 = 1 and the others 0, it is
    // (−2, 2, 0), normalised to about (−0.71, 0.71, 0).
    const double nx = (h00 + h01 - h10 - h11) * cz, ny = 2.0 * cx * cz, nz = (h00 + h10 - h01 - h11) * cx;
    const double inv = 1.0 / std::sqrt(nx * nx + ny * ny + nz * nz);
    return {static_cast<float>(nx * inv), static_cast<float>(ny * inv), static_cast<float>(nz * inv)};
}

void CGeoHeightField::GetMinMax(uint32_t c0, uint32_t c1, uint32_t r0, uint32_t r1, float& minimum,
                                float& maximum) const {
    if (m_LevelCount == 0) {
        minimum = maximum = 0.0f;
        return;
    }
    // The end indices are exclusive. Starting from the first sample means an empty range returns
    // that sample's height for both results.
    minimum = maximum = GetSample(c0, r0);
    for (uint32_t r = r0; r < r1; ++r)
        for (uint32_t c = c0; c < c1; ++c) {
            const float s = GetSample(c, r);
            minimum = std::min(minimum, s);
            maximum = std::max(maximum, s);
        }
}

CGeoAABox CGeoHeightField::GetRangeBox(uint32_t c0, uint32_t c1, uint32_t r0, uint32_t r1) const {
    float lo = 0.0f, hi = 0.0f;
    // c1 and r1 are the far borders of the box, and the samples on them belong to it, hence the +
    // 1: columns 0 to 2 cover two cells but three samples.
    GetMinMax(c0, c1 + 1, r0, r1 + 1, lo, hi);
    return CGeoAABox(m_CellSizeX * float(c0), lo, m_CellSizeZ * float(r0), m_CellSizeX * float(c1), hi,
                     m_CellSizeZ * float(r1));
}

CGeoAABox CGeoHeightField::GetCellBox(uint32_t column, uint32_t row, uint32_t level) const {
    if (level >= m_LevelCount) return {};
    const double w = double(m_SizeX) / m_LevelWidths[level], d = double(m_SizeZ) / m_LevelHeights[level];
    // The bottom is the minimum of the whole field, as no minimum is kept per entry. Survives uses
    // the same range.
    return CGeoAABox(static_cast<float>(column * w), m_MinHeight, static_cast<float>(row * d),
                     static_cast<float>((column + 1.0) * w), GetEntry(level, column, row),
                     static_cast<float>((row + 1.0) * d));
}

CGeoAABox CGeoHeightField::GetBoundingBox() const {
    if (m_LevelCount == 0) return {};
    return CGeoAABox(0.0f, m_MinHeight, 0.0f, m_SizeX, GetMaxHeight(), m_SizeZ);
}

CGeoHeightFieldHit CGeoHeightField::IntersectRay(const CGeoRay& ray, uint32_t stopLevel) const {
    RayWalk walk{ray, stopLevel, {}};
    if (m_LevelCount != 0) {
        // Parameters count in lengths of ray.direction, so the ray covers 0 to 1 from its origin
        // to origin + direction.
        const Interval x = SlabOf(ray.origin.x, ray.direction.x, 0.0f, m_SizeX);
        const Interval z = SlabOf(ray.origin.z, ray.direction.z, 0.0f, m_SizeZ);
        const uint32_t top = m_LevelCount - 1;
        if (Survives(walk, top, 0, 0, x.enter, x.exit, z.enter, z.exit))
            Visit(walk, top, 0, 0, x.enter, x.exit, z.enter, z.exit);
    }
    CGeoHeightFieldHit& r = walk.result;
    const CMatVector3 d = ray.direction;
    // Recovers t by projecting the hit point onto the direction. Only IntersectCell sets the
    // point, so t describes a hit only when the stop level is 0.
    r.t = static_cast<float>(double((r.point - ray.origin).Dot(d)) / d.LengthSquared());
    return r;
}

// The entry's interval along the ray is not empty, lies within [0, 1] and meets the height range from the
// field's minimum to the entry's maximum.
bool CGeoHeightField::Survives(const RayWalk& walk, uint32_t level, uint32_t column, uint32_t row, float xEnter,
                               float xExit, float zEnter, float zExit) const {
    // Where a dimension did not halve, Visit still proposes a second child, which does not exist
    // and is dropped here.
    if (column >= m_LevelWidths[level] || row >= m_LevelHeights[level]) return false;
    const Interval span{std::max(xEnter, zEnter), std::min(xExit, zExit)};
    // An entry the ray first reaches at exactly 1 is rejected, while one it leaves at exactly 0 is
    // kept.
    if (span.enter > span.exit || span.enter >= 1.0f || span.exit < 0.0f) return false;
    const Interval y =
        SlabOf(walk.ray.origin.y, walk.ray.direction.y, m_MinHeight, GetEntry(level, column, row));
    return Overlap(y, span);
}

// Only children are matched against the stop level: a stop level at (or above) the top answers no hit.
bool CGeoHeightField::Visit(RayWalk& walk, uint32_t level, uint32_t column, uint32_t row, float xEnter,
                            float xExit, float zEnter, float zExit) const {
    // Level 1 entries correspond to cells, so the descent ends here with the exact triangle test,
    // and only for stop level 0.
    if (level <= 1) return walk.stopLevel == 0 && level == 1 && IntersectCell(walk, column, row);

    const CMatVector3& o = walk.ray.origin;
    const CMatVector3& d = walk.ray.direction;
    const uint32_t child = level - 1;
    // Split point of a parent interval: the midpoint for a halving level; the far end (the first visited
    // child takes everything) when the dimension did not halve.
    auto split = [](float enter, float exit, uint32_t parentSize, uint32_t childSize, float dir) {
        // k is 0 when the child level has twice the entries (2·4/8 − 1) and 1 when the sizes are
        // equal (2·1/1 − 1).
        const float k = 2.0f * float(parentSize) / float(childSize) - 1.0f;
        // With k = 1 and an interval of 0.2 to 0.6, a forward ray splits at 0.6 and index 0 takes
        // everything. A backward ray visits the absent index 1 first, so the split moves to 0.2
        // and leaves the whole interval to index 0.
        return (enter + exit) * 0.5f + k * (exit - enter) * 0.5f * (dir >= 0.0f ? 1.0f : -1.0f);
    };
    const float xMid = split(xEnter, xExit, m_LevelWidths[level], m_LevelWidths[child], d.x);
    const float zMid = split(zEnter, zExit, m_LevelHeights[level], m_LevelHeights[child], d.z);
    const float cellX = static_cast<float>(double(m_SizeX) / m_LevelWidths[child]);
    const float cellZ = static_cast<float>(double(m_SizeZ) / m_LevelHeights[child]);
    // Flipping the indices visits children in the order the ray meets them: towards −x, column
    // 2·column + 1 comes first. That is why the first hit found can be returned as the nearest
    // one.
    const uint32_t flipX = d.x < 0.0f ? 1 : 0, flipZ = d.z < 0.0f ? 1 : 0;

    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t c = 2 * column + ((k & 1) ^ flipX);
        const uint32_t r = 2 * row + ((k >> 1) ^ flipZ);
        Interval cx = (k & 1) == 0 ? Interval{xEnter, xMid} : Interval{xMid, xExit};
        Interval cz = k < 2 ? Interval{zEnter, zMid} : Interval{zMid, zExit};
        // A ray without motion along an axis stays in the children that hold its coordinate.
        if (d.x == 0.0f) cx = SlabOf(o.x, 0.0f, cellX * float(c), cellX * float(c + 1));
        // This also replaces the split values, which are NaN for such an axis because its interval
        // runs from −∞ to +∞.
        if (d.z == 0.0f) cz = SlabOf(o.z, 0.0f, cellZ * float(r), cellZ * float(r + 1));
        if (!Survives(walk, child, c, r, cx.enter, cx.exit, cz.enter, cz.exit)) continue;
        // At a stop level of 1 or more, meeting the entry's height range counts as a hit; no
        // triangle is tested. Column and row are in that level's grid.
        if (walk.stopLevel >= 1 && child == walk.stopLevel) {
            walk.result.hit = 1;
            walk.result.column = c;
            walk.result.row = r;
            return true;
        }
        if (Visit(walk, child, c, r, cx.enter, cx.exit, cz.enter, cz.exit)) return true;
    }
    return false;
}

bool CGeoHeightField::IntersectCell(RayWalk& walk, uint32_t column, uint32_t row) const {
    struct Vertex {
        float x, y, z, w;
    };
    Vertex v[4];
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t c = column + (k & 1), r = row + (k >> 1);
        // The position uses the plain column and row, so the last cell reaches the far border of
        // the field.
        v[k] = {m_CellSizeX * float(c), GetSample(c, r), m_CellSizeZ * float(r), 0.0f};
    }
    // Corners are numbered 0 (0, 0), 1 (1, 0), 2 (0, 1), 3 (1, 1). Even cells share the edge 0–3
    // and odd cells 1–2, the same diagonals as in GetHeight.
    static constexpr uint16_t kEven[6] = {0, 2, 3, 3, 1, 0};
    static constexpr uint16_t kOdd[6] = {0, 2, 1, 3, 1, 2};
    const CGeoRayHit hit =
        walk.ray.IntersectTriangles(1.0f, v, sizeof(Vertex), ((column ^ row) & 1) == 0 ? kEven : kOdd, 2);
    if (!hit.hit) return false;
    walk.result.hit = 1;
    walk.result.column = column;
    walk.result.row = row;
    walk.result.point = walk.ray.origin + walk.ray.direction * (hit.numerator / hit.denominator);
    return true;
}

void CGeoHeightField::Generate(float amplitude, float smoothing, uint32_t passes, float exponent, uint32_t seed) {
    if (m_LevelCount == 0) return;
    const uint32_t w = m_LevelWidths[0], h = m_LevelHeights[0];
    float* s0 = m_Samples.data();
    CMatRandom random(seed, 0xEA8965F5u);
    for (uint32_t n = 0; n < w * h; ++n)
        s0[n] = static_cast<float>(amplitude * std::pow(double(random.GetFloat()), double(exponent)));

    const double f = smoothing;
    // Moves s the fraction f of the way to x. With f = 0.25 and samples 8, 8, s goes 0, 2, 3.5; f
    // = 1 leaves samples unchanged, so a smaller f smooths more.
    auto step = [f](float s, float x) { return static_cast<float>(s + f * (double(x) - s)); };
    // One line (count samples `stride` apart): a warm-up run without writing, a forward run that writes, then
    // the same backward. Returns the smallest value written.
    auto smoothLine = [&](float* line, uint32_t count, uint32_t stride) {
        float lowest = FLT_MAX;
        float s = 0.0f;
        // The warm-up carries the end of the line into its start, so the smoothed line joins up
        // with itself at the borders instead of starting from 0.
        for (uint32_t n = 0; n < count; ++n) s = step(s, line[n * stride]);
        for (uint32_t n = 0; n < count; ++n) lowest = std::min(lowest, line[n * stride] = s = step(s, line[n * stride]));
        s = 0.0f;
        // The backward run works on the forward run's output and offsets the shift that one
        // direction alone would cause.
        for (uint32_t n = count; n-- > 0;) s = step(s, line[n * stride]);
        for (uint32_t n = count; n-- > 0;) lowest = std::min(lowest, line[n * stride] = s = step(s, line[n * stride]));
        return lowest;
    };
    float lowest = FLT_MAX;
    for (uint32_t pass = 0; pass < passes; ++pass) {
        for (uint32_t r = 0; r < h; ++r) smoothLine(s0 + r * w, w, 1);
        // Columns run last and rewrite every sample, so only their minima count. They include
        // forward values overwritten since and those of earlier passes, so lowest is a lower
        // bound: after the shift no sample is below 0, but the smallest may lie above it.
        for (uint32_t c = 0; c < w; ++c) lowest = std::min(lowest, smoothLine(s0 + c, h, w));
    }
    // Without a pass nothing was smoothed and nothing is shifted.
    if (passes != 0)
        for (uint32_t n = 0; n < w * h; ++n) s0[n] -= lowest;
    // Has to come last, since the minimum and all the maxima are taken from the final samples.
    UpdateLevels();
}
