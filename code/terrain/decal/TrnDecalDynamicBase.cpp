/*
 * Fits a square decal onto the terrain grid and picks a ready-made mesh to draw it with. All
 * decals share one set of flat grid meshes, one for each cell count and diagonal parity, built
 * with the first decal and freed with the last. UpdateProjection turns the node's transform and
 * size into a world-to-decal matrix, the covered grid cells and the matching mesh. The mesh
 * pointer it stores is borrowed from the shared set, which the decal's own user count keeps alive.
 */
#include "TrnDecalDynamicBase.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "DspBaseMain.h"
#include "DspTemplateMesh.h"
#include "GeoHeightField.h"
#include "MatMatrix44.h"

namespace {

using SGridVertex = CTrnDecalDynamicBase::SDecalVertex;
using CGridMesh = CDspTemplateMesh<SGridVertex>;

// The shared grid meshes and the count of live decals holding them. Never destroyed at exit: buffers must not
// be released after the buffer manager is gone.
struct SSharedMeshes {
    std::array<std::unique_ptr<CGridMesh>, CTrnDecalDynamicBase::kSharedMeshes> meshes;
    std::uint32_t users = 0;
};
SSharedMeshes& Shared() {
    static SSharedMeshes* shared = new SSharedMeshes;
    return *shared;
}

// Builds n by n cells from (n + 1) squared vertices and two triangles per cell: n = 2 takes 9
// vertices and 24 indices. Indices are 16-bit, so the vertex count must stay within 65536.
void BuildGrid(CGridMesh& mesh, std::int32_t n, std::int32_t parity) {
    const std::int32_t side = n + 1;
    if (!mesh.Create(std::uint32_t(side * side), std::uint32_t(6 * n * n))) return;
    if (SGridVertex* v = mesh.LockVertices()) {
        for (std::int32_t r = 0; r <= n; ++r)
            for (std::int32_t c = 0; c <= n; ++c) {
                // The vertex number is split into a group of four and a place within it: for n =
                // 2, row 1 and column 2 give k = 5, stored as 1 and 1.
                const std::int32_t k = r * side + c;
                *v++ = {float(c), float(r), float(k / 4), float(k % 4)};
            }
        mesh.UnlockVertices();
    }
    if (std::uint16_t* out = mesh.LockIndices()) {
        for (std::int32_t r = 0; r < n; ++r)
            for (std::int32_t c = 0; c < n; ++c) {
                const auto tl = std::uint16_t(r * side + c), bl = std::uint16_t((r + 1) * side + c);
                const auto tr = std::uint16_t(tl + 1), br = std::uint16_t(bl + 1);
                // The same split the terrain uses for its cells, once the parity of the origin is added.
                const std::uint16_t odd[6] = {tl, bl, tr, tr, bl, br};
                const std::uint16_t even[6] = {tl, bl, br, tl, br, tr};
                // The low bit of the xor is the parity of row plus column plus origin, so a cell
                // keeps its diagonal when the decal's origin moves. Odd cells are cut from bl to
                // tr, even ones from tl to br.
                out = std::copy_n((r ^ c ^ parity) & 1 ? odd : even, 6, out);
            }
        mesh.UnlockIndices();
    }
}

void AddUser() {
    SSharedMeshes& s = Shared();
    if (s.users++ > 0) return;
    // The slot formula must match SharedMeshIndex, which finds the meshes again.
    for (std::int32_t n = 1; n <= CTrnDecalDynamicBase::kMaxCells; ++n)
        for (std::int32_t p = 0; p < 2; ++p) {
            auto mesh = std::make_unique<CGridMesh>();
            BuildGrid(*mesh, n, p);
            s.meshes[std::size_t(2 * (n - 1) + p)] = std::move(mesh);
        }
}

void RemoveUser() {
    SSharedMeshes& s = Shared();
    if (s.users == 0 || --s.users > 0) return;
    for (auto& mesh : s.meshes) mesh.reset();
}

// A grid coordinate as an integer, held to a range that cannot overflow.
std::int32_t ToGrid(float value) {
    // Two values held to this limit differ by at most 2e9, which still fits in 32 bits when
    // UpdateProjection subtracts them.
    constexpr float kLimit = 1e9f;
    return std::int32_t(std::clamp(value, -kLimit, kLimit));
}

}  // namespace

CTrnDecalDynamicBase::CTrnDecalDynamicBase(const CGeoHeightField* heightField, float size, IDrwScene* scene,
                                           std::unique_ptr<CDrwNodeLink> link)
    : CDrwNode(scene, std::move(link)), m_HeightField(heightField), m_Size(size) {
    Setup();
}

CTrnDecalDynamicBase::CTrnDecalDynamicBase(const CTrnDecalDynamicBase& other, IDrwScene* scene)
    : CDrwNode(other, scene), m_HeightField(other.m_HeightField), m_Size(other.m_Size) {
    // A copy is a user of the shared meshes in its own right, as its destructor gives one use
    // back.
    Setup();
}

void CTrnDecalDynamicBase::Setup() {
    const CDspBaseMain* display = DspGetDisplay();
    // One is added, so without a display the stamp is 1.
    m_CreationStamp = (display ? display->GetFrameCount() : 0) + 1;
    AddUser();
    SetFlags(GetFlags() | 0x2u | kRefreshPending);
    SetRenderMask(16);
}

CTrnDecalDynamicBase::~CTrnDecalDynamicBase() { RemoveUser(); }

CDspMesh* CTrnDecalDynamicBase::GetSharedMesh(std::uint32_t index) {
    return index < kSharedMeshes ? Shared().meshes[index].get() : nullptr;
}

std::uint32_t CTrnDecalDynamicBase::GetSharedMeshUsers() { return Shared().users; }

// Cells of 3 at origin (5, 2) give 2 * 2 + 1 = 5. The xor also yields the right parity for
// negative origins.
std::uint32_t CTrnDecalDynamicBase::SharedMeshIndex(std::int32_t cells, std::int32_t originX, std::int32_t originZ) {
    const std::int32_t n = std::clamp(cells, 1, kMaxCells);
    return std::uint32_t(2 * (n - 1) + ((originX ^ originZ) & 1));
}

void CTrnDecalDynamicBase::SetSize(float size) {
    m_Size = size;
    UpdateVolumes();
}

void CTrnDecalDynamicBase::SetEffectSize(float value) { SetSize(std::clamp(value, kMinEffectSize, kMaxEffectSize)); }

void CTrnDecalDynamicBase::UpdateProjection() {
    // 1. The square in the node's frame, carried into the world, and its inverse.
    const float a = m_Size * 0.5f;
    // The rows are the square's two edges, the up axis and its corner, so the inverse maps the
    // square to 0..1. For size 4 the corner is (-2, 0, -2), and local z = -1 lands at 0.25;
    // flipped, the edge runs back from z = 2 and it lands at 0.75. The size must not be 0, or the
    // matrix has no inverse.
    const CMatVector3 local[4] = {{2.0f * a, 0.0f, 0.0f},
                                  {0.0f, 0.0f, m_FlipV ? -2.0f * a : 2.0f * a},
                                  {0.0f, 1.0f, 0.0f},
                                  {-a, 0.0f, m_FlipV ? a : -a}};
    const CMatMatrix43& w = GetWorldTransform();
    CMatMatrix44 projection;
    CMatVector3 rows[4];
    for (int r = 0; r < 4; ++r) {
        rows[r] = r == 3 ? w.TransformPoint(local[r]) : w.TransformVector(local[r]);
        projection.m[r][0] = rows[r].x;
        projection.m[r][1] = rows[r].y;
        projection.m[r][2] = rows[r].z;
        projection.m[r][3] = r == 3 ? 1.0f : 0.0f;
    }
    const CMatMatrix44 inverse = projection.GetInverse();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m_Inverse[std::size_t(4 * r + c)] = inverse.m[r][c];

    // 2. The corners in grid units (of the grid step).
    const float sx = m_HeightField ? m_HeightField->GetInvCellSizeX() / float(m_GridStep) : 0.0f;
    const float sz = m_HeightField ? m_HeightField->GetInvCellSizeZ() / float(m_GridStep) : 0.0f;
    float xMin = std::numeric_limits<float>::max(), zMin = xMin, xMax = -xMin, zMax = -xMin;
    for (int k = 0; k < 4; ++k) {
        // The two bits of k choose which edges are added, which visits all four corners.
        const CMatVector3 p = rows[3] + rows[0] * float(k & 1) + rows[1] * float(k >> 1);
        xMin = std::min(xMin, p.x * sx), xMax = std::max(xMax, p.x * sx);
        zMin = std::min(zMin, p.z * sz), zMax = std::max(zMax, p.z * sz);
    }
    // Rounding outwards covers partly touched cells: 2.3 to 4.1 becomes 2 to 5, three cells.
    const std::int32_t x0 = ToGrid(std::floor(xMin)), x1 = ToGrid(std::ceil(xMax));
    const std::int32_t z0 = ToGrid(std::floor(zMin)), z1 = ToGrid(std::ceil(zMax));

    // 3-5. Previous values, the new origin, the cell count and the mesh of its parity.
    m_PreviousOriginX = m_OriginX;
    // The old values must be saved before the new ones overwrite them.
    m_PreviousOriginZ = m_OriginZ;
    m_PreviousCells = m_Cells;
    m_OriginX = x0;
    m_OriginZ = z0;
    // The meshes are square, so the longer side decides: 3 by 5 cells use 5. Beyond kMaxCells the
    // grid stops short on the far side, as it starts at the smallest corner.
    m_Cells = std::clamp(std::max(x1 - x0, z1 - z0), 1, kMaxCells);
    m_CurrentMesh = GetSharedMesh(SharedMeshIndex(m_Cells, x0, z0));
}
