/*
 * Cuts a mesh out of the terrain grid for a decal that rarely moves. An update first compares the
 * placement exactly, then by its projection rows with a tolerance, and rebuilds when the rows or
 * the height field's change counter differ. A build finds the covered cells, numbers the vertices
 * line by line, copies heights and slopes, and uploads the result. A placement that cannot be
 * meshed is refused: the mesh is emptied and the cache marked unbuilt, so later updates try again.
 * Rendering relies on the mesh's index count to know whether there is anything to draw.
 */
#include "TrnDecalNodeStatic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "DrwRenderQueue.h"
#include "DrwResource.h"
#include "DspBaseTextures.h"
#include "DspMaterial.h"
#include "DspMeshFile.h"
#include "DspTexture.h"
#include "GeoHeightField.h"
#include "GeoOBBox.h"
#include "MatMatrix44.h"
#include "TrnMain.h"

namespace {

constexpr float kTolerance = 1e-8f;
// Larger than any column a build accepts, so the first Include replaces it and an untouched span
// is recognised by low ≥ high.
constexpr std::int32_t kEmptyLow = 0xFFFFFF;

// A span [low, high) of columns; starts empty.
struct SSpan {
    std::int32_t low = kEmptyLow;
    std::int32_t high = 0;
    // Grows the span to cover both ranges and the gap between them: [4, 5) followed by [7, 8)
    // gives [4, 8).
    void Include(std::int32_t a, std::int32_t b) {
        low = std::min(low, a);
        high = std::max(high, b);
    }
    // An empty span becomes [0, 0).
    void Close() {
        // Without this the width of an empty span would be negative and would spoil the unsigned
        // vertex numbering.
        if (low >= high) low = high = 0;
    }
};

// A null terrain gives a null field, which ends in Refuse during the first update.
const CGeoHeightField* FieldOf(const CTrnMain* terrain) { return terrain ? terrain->GetHeightField() : nullptr; }
const CTrnDisplay* DisplayOf(const CTrnMain* terrain) { return terrain ? terrain->GetDisplay() : nullptr; }

// Only the first pair of the mesh file counts. The pointer is borrowed from the resource.
CDspMaterial* FirstMaterial(const CDrwResource& decal) {
    const CDspMeshFile* file = decal.GetMeshFile();
    if (!file || file->GetPairs().empty()) return nullptr;
    return file->GetPairs().front().material.get();
}

CMatVector3 Point(const CMatVector4& v) { return {v.x, v.y, v.z}; }

}  // namespace

CTrnDecalNodeStatic::CTrnDecalNodeStatic(const CTrnMain* terrain, CDspTexture* texture, const CMatMatrix43& box,
                                         IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link)
    : CTrnDecalNodeStatic(FieldOf(terrain), DisplayOf(terrain), texture, box, scene, std::move(link)) {}

CTrnDecalNodeStatic::CTrnDecalNodeStatic(const CGeoHeightField* heightField, const CTrnDisplay* display,
                                         CDspTexture* texture, const CMatMatrix43& box, IDrwScene* scene,
                                         std::unique_ptr<CDrwNodeLink> link)
    : CDrwNode(scene, std::move(link)), m_HeightField(heightField), m_DecalBox(box),
      m_Material(display, texture, nullptr) {
    SetFlagsForDecal();
    UpdateVolumes();
}

CTrnDecalNodeStatic::CTrnDecalNodeStatic(const CTrnMain* terrain, const CDrwResource& decal, IDrwScene* scene,
                                         std::unique_ptr<CDrwNodeLink> link)
    : CTrnDecalNodeStatic(FieldOf(terrain), DisplayOf(terrain), decal, scene, std::move(link)) {}

CTrnDecalNodeStatic::CTrnDecalNodeStatic(const CGeoHeightField* heightField, const CTrnDisplay* display,
                                         const CDrwResource& decal, IDrwScene* scene,
                                         std::unique_ptr<CDrwNodeLink> link)
    : CDrwNode(scene, std::move(link)), m_HeightField(heightField),
      m_Material(display, FirstMaterial(decal) ? FirstMaterial(decal)->alphaTexture : nullptr,
                 FirstMaterial(decal) ? FirstMaterial(decal)->secondTexture : nullptr) {
    // Outside the unit square the decal samples a transparent border.
    if (CDspBaseTextures* service = DspGetTextures()) {
        const CDspTexture* textures[2] = {m_Material.GetTexture(), m_Material.GetGloss()};
        // The colour texture gets a mid-grey border and the gloss a black one, both with alpha 0.
        const float border[2] = {0.5f, 0.0f};
        for (int i = 0; i < 2; ++i) {
            if (!textures[i]) continue;
            const std::int32_t h = textures[i]->GetHandle();
            service->SetOwnSamplerStates(h, true);
            service->SetSamplerState(h, CDspBaseTextures::SAMPLER_FILTER, CDspBaseTextures::kFilterLinear);
            service->SetSamplerState(h, CDspBaseTextures::SAMPLER_ADDRESS, CDspBaseTextures::kAddressBorder);
            service->SetSamplerColor(h, CDspBaseTextures::SAMPLER_BORDERCOLOR, border[i], border[i], border[i], 0.0f);
        }
    }
    if (const CDspMeshFile* file = decal.GetMeshFile())
        m_DecalBox = BoxFromPoints(Point(file->GetVectorA()), Point(file->GetVectorB()), Point(file->GetVectorC()));
    SetFlagsForDecal();
    UpdateVolumes();
}

CTrnDecalNodeStatic::~CTrnDecalNodeStatic() = default;

void CTrnDecalNodeStatic::SetFlagsForDecal() {
    SetFlags((GetFlags() & ~0xC0u) | 0x22u);
    SetPassMask(GetPassMask() & ~0x42u);
}

// p0 is a corner, and p1 and p2 are the ends of the two edges leaving it. Points (0,0,0), (4,0,0)
// and (0,0,2) give half edges (2,0,0) and (0,0,1) around the centre (2,0,1). The middle row stays
// zero, as the box is flat.
CMatMatrix43 CTrnDecalNodeStatic::BoxFromPoints(const CMatVector3& p0, const CMatVector3& p1, const CMatVector3& p2) {
    CMatMatrix43 box;
    const CMatVector3 a = (p1 - p0) * 0.5f;
    const CMatVector3 c = (p2 - p0) * 0.5f;
    box.SetRows(a, CMatVector3(), c);
    box.t = p0 + a + c;
    return box;
}

// Compares |a − b|² with 1e-8 · |a + b|², so the tolerance scales with the rows. Against (1,0,0,0)
// a first value of 1.0001 matches (1e-8 ≤ 4e-8) and 1.001 does not (1e-6 > 4e-8). A NaN makes the
// comparison false and counts as a change.
bool CTrnDecalNodeStatic::RowsMatch(const std::array<float, 4>& a, const std::array<float, 4>& b) {
    float difference = 0.0f, sum = 0.0f;
    for (int i = 0; i < 4; ++i) {
        difference += (a[i] - b[i]) * (a[i] - b[i]);
        sum += (a[i] + b[i]) * (a[i] + b[i]);
    }
    return difference <= kTolerance * sum;
}

// The box is tested in local space as a quick rejection, then the height field in world space. The
// distance returned is that of the ground, not of the box.
CGeoRayHit CTrnDecalNodeStatic::IntersectRay(const CGeoRay& ray, float) const {
    if (!(GetFlags() & FlagPickable) || !m_HeightField) return {};
    const CGeoOBBox box{m_DecalBox};
    if (!box.IntersectSegment(ToLocal(ray)).hit) return {};
    const CGeoHeightFieldHit ground = m_HeightField->IntersectRay(ray, 0);
    if (!ground.hit) return {};
    return {ground.hit, ground.t, 1.0f};
}

void CTrnDecalNodeStatic::UpdateVolumes() {
    const CMatMatrix43& w = GetWorldTransform();
    const std::uint64_t counter = m_HeightField ? m_HeightField->GetChangeCounter() : 0;
    // Exactly the placement already checked: its rows are the cached ones.
    if (counter != m_CachedCounter || w != m_CheckedWorld || m_DecalBox != m_CheckedBox) {
        // After a refusal the cached counter holds the sentinel, so this runs again on each update
        // until a build is accepted.
        Check(w, counter);
        // 13. The draw volume, kept so an unchanged update only copies it (its sphere needs a square root).
        m_DrawVolumes.Clear();
        m_DrawVolumes.SetBBox(CDrwVolumes::Draw, CGeoAABox(m_CachedBox[0], m_CachedBox[1], m_CachedBox[2],
                                                           m_CachedBox[3], m_CachedBox[4], m_CachedBox[5]));
    }
    // Children merge into m_Volumes after this, so it is rewritten every time.
    m_Volumes = m_DrawVolumes;
}

void CTrnDecalNodeStatic::Check(const CMatMatrix43& w, std::uint64_t counter) {
    // 1. The projection: (u, v, y, 1) · M is a world point.
    const CMatVector3 a = m_DecalBox.GetRow(0), c = m_DecalBox.GetRow(2);
    // u runs along the full first edge and v along the full second one, starting from the corner t
    // − a − c, so (0, 0) and (1, 1) are opposite corners. The height axis comes from the node's
    // transform because the box's own middle row may be zero, which would leave the matrix without
    // an inverse.
    const CMatVector3 rows[4] = {w.TransformVector(a * 2.0f), w.TransformVector(c * 2.0f), w.GetRow(1),
                                 w.TransformPoint(m_DecalBox.t - a - c)};
    CMatMatrix44 projection;
    for (int r = 0; r < 4; ++r) {
        projection.m[r][0] = rows[r].x;
        projection.m[r][1] = rows[r].y;
        projection.m[r][2] = rows[r].z;
        projection.m[r][3] = r == 3 ? 1.0f : 0.0f;
    }
    // 2. Columns 0 and 1 of the inverse give u and v of a world point.
    const CMatMatrix44 inverse = projection.GetInverse();
    // With row vectors a coordinate is the dot product of the point and a column, so each column
    // is gathered into one array for the shader.
    const std::array<float, 4> u{inverse.m[0][0], inverse.m[1][0], inverse.m[2][0], inverse.m[3][0]};
    const std::array<float, 4> v{inverse.m[0][1], inverse.m[1][1], inverse.m[2][1], inverse.m[3][1]};

    // 3. The change test against the rows of the last build.
    m_CheckedWorld = w;
    m_CheckedBox = m_DecalBox;
    // The rows are compared with those of the last build, not of the last check, so many tiny
    // moves add up and still trigger a rebuild. The placement is recorded before this return so
    // that the exact test in UpdateVolumes can skip it next time.
    if (counter == m_CachedCounter && RowsMatch(u, m_CachedU) && RowsMatch(v, m_CachedV)) return;
    bool finite = true;
    for (const auto& row : inverse.m)
        for (float x : row) finite = finite && std::isfinite(x);
    if (!finite || !m_HeightField || m_HeightField->IsEmpty()) {
        // A degenerate box or scale has no inverse: nothing to project, nothing drawn.
        Refuse();
        return;
    }
    // 4. Cache, then build.
    m_CachedCounter = counter;
    // The cache is filled before Build because Build may call Refuse, whose sentinel would be
    // overwritten if the order were reversed.
    m_CachedU = u;
    m_CachedV = v;
    // The material's rows change together with the mesh; a move within the tolerance leaves both
    // as they were.
    m_Material.uRow = u;
    m_Material.vRow = v;
    Build(inverse.m, projection.m);
}

void CTrnDecalNodeStatic::Refuse() {
    // The sentinel keeps the next update from taking the refused placement as built.
    m_CachedCounter = kNeverBuilt;
    m_CachedBox.fill(0.0f);
    // A zero count is what makes Render skip the node. The cached rows may stay, since the counter
    // no longer matches.
    m_Mesh.SetCounts(0, 0);
    m_Vertices.clear();
    m_Indices.clear();
}

// L is the inverse projection (world to u, v) and M the projection (u, v to world). Cells are
// chosen with L, while M supplies the corners that bound the search.
void CTrnDecalNodeStatic::Build(const float L[4][4], const float M[4][4]) {
    const CGeoHeightField& field = *m_HeightField;
    const float cw = field.GetCellSizeX(), cd = field.GetCellSizeZ();
    const float icw = field.GetInvCellSizeX(), icd = field.GetInvCellSizeZ();
    ++m_BuildCount;

    // 5. Grid extent of the four corners.
    float gxMin = std::numeric_limits<float>::max(), gzMin = gxMin;
    float gxMax = -gxMin, gzMax = -gxMin;
    for (int k = 0; k < 4; ++k) {
        // The two bits of k walk the corners (0,0), (1,0), (0,1) and (1,1).
        const float cu = float(k & 1), cv = float(k >> 1);
        float p[4];
        for (int j = 0; j < 4; ++j) p[j] = cu * M[0][j] + cv * M[1][j] + M[3][j];
        const float gx = p[0] / p[3] * icw, gz = p[2] / p[3] * icd;
        gxMin = std::min(gxMin, gx), gxMax = std::max(gxMax, gx);
        gzMin = std::min(gzMin, gz), gzMax = std::max(gzMax, gz);
    }
    // Grid coordinates beyond the 16-bit vertex columns cannot be meshed.
    constexpr float kLimit = 30000.0f;
    // Checked before the conversions to integers. The limit stays below 32767, which leaves room
    // for the extra vertex column at the right edge.
    if (!(gxMin > -kLimit && gxMax < kLimit && gzMin > -kLimit && gzMax < kLimit)) {
        Refuse();
        return;
    }
    // Rounded outwards so that partly touched cells are examined: an extent of 2.3 to 5.1 gives
    // cells 2 to 5, with x1 = 6 excluded.
    const std::int32_t x0 = std::int32_t(std::floor(gxMin)), x1 = std::int32_t(std::ceil(gxMax));
    const std::int32_t z0 = std::int32_t(std::floor(gzMin)), z1 = std::int32_t(std::ceil(gzMax));
    const std::int32_t rows = z1 - z0;

    // 6. Margins: the change of u and v over half a world unit in x plus half a unit in z.
    const float mu = (std::fabs(L[0][0]) + std::fabs(L[2][0])) * 0.5f;
    // The margin keeps cells whose centre lies just outside the square. For an unrotated decal 4
    // units wide, u changes by 0.25 per unit, so mu is 0.125 and a centre half a unit beyond the
    // edge still counts.
    const float mv = (std::fabs(L[0][1]) + std::fabs(L[2][1])) * 0.5f;

    // 7. Coverage by cell centres, per row; the spans are per call so a decal of any height builds.
    std::vector<SSpan> cells(std::size_t(std::max(rows, 0)));
    // One more than the rows of cells, because N rows of cells are bounded by N + 1 lines of
    // vertices.
    std::vector<SSpan> spans(std::size_t(std::max(rows, 0)) + 1);
    for (std::int32_t r = 0; r < rows; ++r) {
        const float z = cd * (float(z0 + r) + 0.5f);
        for (std::int32_t i = x0; i < x1; ++i) {
            const float x = cw * (float(i) + 0.5f);
            const float cu = L[0][0] * x + L[2][0] * z + L[3][0];
            const float cv = L[0][1] * x + L[2][1] * z + L[3][1];
            if (cu + mu >= 0.0f && cu - mu < 1.0f && cv + mv >= 0.0f && cv - mv < 1.0f) {
                cells[r].Include(i, i + 1);
                // Cell 7 needs vertex columns 7 and 8 on the lines above and below it, hence the i
                // + 2. An inner line collects the needs of both neighbouring rows.
                spans[r].Include(i, i + 2);
                spans[r + 1].Include(i, i + 2);
            }
        }
    }
    for (SSpan& s : cells) s.Close();
    for (SSpan& s : spans) s.Close();

    // 8. Vertex numbering row by row.
    std::vector<std::uint32_t> starts(spans.size() + 1, 0);
    // A running sum: lines of 3, 4 and 4 vertices start at 0, 3 and 7, and the last entry, 11, is
    // the total.
    for (std::size_t r = 0; r < spans.size(); ++r)
        starts[r + 1] = starts[r] + std::uint32_t(spans[r].high - spans[r].low);
    const std::uint32_t vertexCount = starts.back();
    // Indices are stored in 16 bits, so the count has to be checked before they are narrowed in
    // step 10.
    if (vertexCount > kMaxVertices) {
        Refuse();
        return;
    }

    // 9. Vertices with their wrapped-neighbour normals.
    m_Vertices.clear();
    m_Vertices.reserve(vertexCount);
    float hMin = std::numeric_limits<float>::max(), hMax = -hMin;
    // A neighbour at column −1 reaches GetSample as 4294967295, so the lookup depends on how the
    // field treats coordinates beyond its edge.
    const auto h = [&field](std::int32_t i, std::int32_t j) {
        return field.GetSample(std::uint32_t(i), std::uint32_t(j));
    };
    for (std::size_t r = 0; r < spans.size(); ++r) {
        const std::int32_t j = z0 + std::int32_t(r);
        for (std::int32_t i = spans[r].low; i < spans[r].high; ++i) {
            const float height = h(i, j);
            // Positive where the ground falls towards larger x; dz does the same for z.
            const float dx = (h(i - 1, j) - h(i + 1, j)) / cw;
            const float dz = (h(i, j - 1) - h(i, j + 1)) / cd;
            // The constant under the root keeps it above zero on level ground, where both stored
            // components come out as 0.
            const float s = 1.0f / std::sqrt(dx * dx + dz * dz + 2.0f);
            m_Vertices.push_back({std::int16_t(i), std::int16_t(j), dx * s, dz * s, height});
            hMin = std::min(hMin, height), hMax = std::max(hMax, height);
        }
    }

    // 10. Indices, split as the height field splits its cells.
    m_Indices.clear();
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t i = cells[r].low; i < cells[r].high; ++i) {
            // Subtracting the line's own low turns a grid column into a position within that line.
            // Each line may begin at a different column, so the line below needs its own
            // subtraction. With a start of 3 and a low of 4, column 6 is vertex 5.
            const std::uint32_t tl = starts[r] + std::uint32_t(i - spans[r].low);
            const std::uint32_t bl = starts[r + 1] + std::uint32_t(i - spans[r + 1].low);
            const std::uint16_t TL = std::uint16_t(tl), BL = std::uint16_t(bl);
            const std::uint16_t TR = std::uint16_t(tl + 1), BR = std::uint16_t(bl + 1);
            // The parity uses absolute grid coordinates, so a cell's diagonal does not depend on
            // where the decal begins. Column 2 in grid row 3 is odd and is split from TR to BL; an
            // even cell is split from TL to BR.
            if ((i + z0 + r) & 1)
                m_Indices.insert(m_Indices.end(), {TL, BL, TR, TR, BL, BR});
            else
                m_Indices.insert(m_Indices.end(), {TL, BL, BR, TL, BR, TR});
        }
    }

    // 12. Nothing covered: an empty box, and nothing drawn from the old buffers.
    if (m_Vertices.empty() || rows <= 0 || m_Indices.empty()) {
        // Unlike Refuse, this leaves the cached counter in place, so an unchanged placement that
        // covers nothing is not built again.
        m_CachedBox.fill(0.0f);
        m_Mesh.SetCounts(0, 0);
        return;
    }
    // 11. Upload.
    if (m_Mesh.Create(vertexCount, std::uint32_t(m_Indices.size()))) {
        if (SDecalVertex* out = m_Mesh.LockVertices()) {
            std::memcpy(out, m_Vertices.data(), m_Vertices.size() * sizeof(SDecalVertex));
            m_Mesh.UnlockVertices();
        }
        if (std::uint16_t* out = m_Mesh.LockIndices()) {
            std::memcpy(out, m_Indices.data(), m_Indices.size() * sizeof(std::uint16_t));
            m_Mesh.UnlockIndices();
        }
    }
    // Widened to whole cells so that it holds every vertex: an extent of 2.3 to 5.1 with cells 2
    // units wide gives x from 4 to 12. The heights come from the vertices themselves.
    m_CachedBox = {std::floor(gxMin) * cw, hMin, std::floor(gzMin) * cd,
                   std::ceil(gxMax) * cw,  hMax, std::ceil(gzMax) * cd};
    m_Mesh.SetBox(CGeoAABox(m_CachedBox[0], m_CachedBox[1], m_CachedBox[2], m_CachedBox[3], m_CachedBox[4],
                            m_CachedBox[5]));
}

void CTrnDecalNodeStatic::Render(CDrwRenderQueue& queue, float passArgument) {
    // Covers both a refused placement and one that covers no cell.
    if (m_Mesh.GetIndexCount() == 0) return;
    queue.AddMesh(*this, m_Mesh, m_Material, nullptr, passArgument, nullptr);
}
