/*
 * Builds and draws the flat surface of one water area. Construction floods the world's water cells
 * from the entity's cell, cuts the area into blocks and gives a block with water its own mesh and
 * box; the patch list and the box list run in parallel by index. Render culls by these boxes,
 * queues the meshes and reports the nearest water plane, and in the editor it also renews the
 * depths of one patch. Calls from the entity move the node or delete it. The registrations with
 * the entity and the scene's tree refer to the node and are undone before it goes.
 */
#include "VisWater.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "DrwMeshNode.h"
#include "DrwRenderQueue.h"
#include "DspView.h"
#include "GdIdAdministration.h"
#include "GdWater.h"
#include "GdWaterRegistry.h"
#include "GdWorld.h"
#include "GeoFrustum.h"
#include "GeoHeightField.h"
#include "GeoShapeIntersect.h"
#include "IDrwScene.h"
#include "SceDAQ.h"
#include "VisManager.h"

namespace {

constexpr std::uint32_t kDrawNodeList = 0;
// Patches further than this are not queued.
constexpr float kWaterFar = 350.0f;
// A block of 16 cells has 17 corners along each side.
constexpr std::uint32_t kTable = CVisWater::kPatchCells + 1;

CGdWorld* World() {
    CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    return ids ? ids->GetWorld() : nullptr;
}

// A box that contains nothing: it grows from the first point added.
CGeoAABox EmptyBox() {
    CGeoAABox box;
    box.min = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    box.max = {-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    return box;
}

}  // namespace

// BuildSurface has to come before the tree entry is added, because the entry is made with
// m_SurfaceBox. Without a surface the unit box set here remains.
CVisWater::CVisWater(IDrwScene* scene, CGdWater* water, bool editor)
    : CVisNode(scene, water),
      m_Water(water),
      m_SurfaceBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f),
      m_Editor(editor ? 1 : 0) {
    RegisterListeners();
    BuildSurface();

    const float level = water->GetSurfaceLevel();
    m_Material.waterLevel = level;
    m_Material.gridScaleX = CGdWorld::kCellSize;
    m_Material.gridScaleZ = CGdWorld::kCellSize;
    // The order matters: colour, wave and lava parameters go to the material's strings 0, 1 and 2.
    const std::string* names[3] = {&water->GetColorParameters(), &water->GetWaveParameters(),
                                   &water->GetLavaParameters()};
    for (int i = 0; i < 3; ++i) {
        m_Material.strings[i] = *names[i];
        m_Material.OnWaterParametersChanged();
    }
    m_Material.SetSurfaceMode(static_cast<std::int32_t>(water->GetType()));

    m_ColorPreset = water->GetColorParameters();
    m_WavePreset = water->GetWaveParameters();
    m_ThirdPreset = water->GetLavaParameters();
    m_WaterLevel = level;
    m_Active = 1;

    const CMatMatrix43 transform = water->GetTransform();
    SetTransform(transform);
    if (scene) scene->GetDAQ().AddElement(m_TreeEntry, this, kDrawNodeList, m_SurfaceBox);

    // The height is given relative to the entity's origin, the centre in world coordinates: a
    // level of 5 with the origin at y 2 gives 4 and 6.
    if (m_Editor)
        m_PickBall.Make(*this, scene, level + 1.0f - transform.t.y, {transform.t.x, level + 1.0f, transform.t.z});

    // Starts from the flags already set on the node, so only the bits named here change.
    std::uint32_t flags = GetFlags();
    flags &= ~(FlagTerrainShadow | FlagGroundLight | FlagFade | FlagReceiveShadow);
    flags |= FlagOwnEntry | 0x20u;
    SetFlags(flags);
}

CVisWater::~CVisWater() {
    UnregisterListeners();
    m_TreeEntry.Undo();
}

void CVisWater::RegisterListeners() {
    // A second call while already listening does nothing, so the entity is not registered with
    // twice.
    if (m_Listening || !m_Water) return;
    m_Listening.Listen(*m_Water, static_cast<CGdEntityPositionedListener*>(this), "CVisWater::CVisWater");
}

void CVisWater::UnregisterListeners() {
    m_Listening.Undo();
}

void CVisWater::BuildSurface() {
    m_Patches.clear();
    m_PatchBoxes.clear();
    m_HasSurface = 0;
    const CGdWorld* world = World();
    if (!world || !m_Water) return;
    // Signed 64-bit sizes let the neighbour steps below reach −1 and be rejected by inside()
    // instead of wrapping around.
    const std::int64_t width = world->GetWorldSizeX(), depth = world->GetWorldSizeY();
    const CGdByteGrid& cellFlags = world->GetWorldFlags();
    std::vector<std::uint8_t> area(static_cast<std::size_t>(width * depth), 0);
    std::vector<std::uint8_t> corners(area.size(), 0);
    auto cell = [width](std::int64_t x, std::int64_t z) { return static_cast<std::size_t>(z * width + x); };
    auto inside = [&](std::int64_t x, std::int64_t z) { return x >= 0 && z >= 0 && x < width && z < depth; };

    // Flood fill over the world's water cells from the entity's cell.
    const CMatVector3 position = m_Water->GetTransform().t;
    std::vector<std::pair<std::int64_t, std::int64_t>> queue;
    // floor, not a plain cast: −0.5 must become cell −1, outside the world, and not cell 0.
    queue.emplace_back(static_cast<std::int64_t>(std::floor(position.x * CGdWorld::kInverseCellSize)),
                       static_cast<std::int64_t>(std::floor(position.z * CGdWorld::kInverseCellSize)));
    // The queue grows while it is read, so the loop goes by index and copies each entry; a
    // reference would dangle once the insert reallocates. A cell may be queued several times, and
    // the area mark drops the repeats. If the first cell holds no water, the area stays empty.
    for (std::size_t next = 0; next < queue.size(); ++next) {
        const auto [x, z] = queue[next];
        if (!inside(x, z) || area[cell(x, z)] || !cellFlags.Contains(x, z)) continue;
        if (!(cellFlags.Get(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(z)) & CGdWorld::FLAG_WATER))
            continue;
        area[cell(x, z)] = 1;
        // Only the four side neighbours are followed, so water that touches just at a corner is a
        // separate area.
        queue.insert(queue.end(), {{x - 1, z}, {x + 1, z}, {x, z - 1}, {x, z + 1}});
    }

    // Cell corners that carry a vertex, marked from the area's cells: the legacy rule takes the corners of
    // the nine cells around a vertex, the newer one the four cells meeting at it and leaves row and column 0.
    const bool legacy = m_Water->IsLegacy();
    // Cell (5, 5) marks corners 4 to 6 on both axes under the legacy rule, nine in all, and
    // corners 5 to 6 under the newer one, four in all. Under the newer rule cell (0, 0) marks only
    // corner (1, 1).
    const std::int64_t low = legacy ? -1 : 0, high = 1, minimum = legacy ? 0 : 1;
    for (std::int64_t z = 0; z < depth; ++z)
        for (std::int64_t x = 0; x < width; ++x) {
            if (!area[cell(x, z)]) continue;
            for (std::int64_t vz = std::max(z + low, minimum); vz <= std::min(z + high, depth - 1); ++vz)
                for (std::int64_t vx = std::max(x + low, minimum); vx <= std::min(x + high, width - 1); ++vx)
                    corners[cell(vx, vz)] = 1;
        }

    // One patch per block of 16 × 16 cells with water; the last block of a row or column has 15.
    const std::int64_t blocksX = width / kPatchCells, blocksZ = depth / kPatchCells;
    for (std::int64_t bz = 0; bz < blocksZ; ++bz) {
        for (std::int64_t bx = 0; bx < blocksX; ++bx) {
            SPatch patch;
            patch.firstX = static_cast<std::uint32_t>(bx * kPatchCells);
            patch.firstZ = static_cast<std::uint32_t>(bz * kPatchCells);
            // The corner grid is no larger than the cell grid, so the last block must end one cell
            // early: in a world 64 cells wide it covers cells 48 to 62 and corners 48 to 63, while
            // corner 64 would lie outside the array.
            patch.width = bx + 1 == blocksX ? kPatchCells - 1 : kPatchCells;
            patch.depth = bz + 1 == blocksZ ? kPatchCells - 1 : kPatchCells;
            bool wet = false;
            for (std::uint32_t z = patch.firstZ; z < patch.firstZ + patch.depth && !wet; ++z)
                for (std::uint32_t x = patch.firstX; x < patch.firstX + patch.width && !wet; ++x) wet = area[cell(x, z)];
            if (wet) m_Patches.push_back(std::move(patch));
        }
    }

    const float level = m_Water->GetSurfaceLevel();
    for (SPatch& patch : m_Patches) {
        // Maps a corner, counted from the patch's first one and indexed x before z, to its vertex
        // number. A patch has at most 17 × 17 = 289 vertices, so no real number collides with
        // kNoVertex.
        std::uint16_t table[kTable][kTable];
        CGeoAABox box = EmptyBox();
        for (std::uint32_t z = patch.firstZ; z <= patch.firstZ + patch.depth; ++z) {
            for (std::uint32_t x = patch.firstX; x <= patch.firstX + patch.width; ++x) {
                std::uint16_t& slot = table[x - patch.firstX][z - patch.firstZ];
                slot = kNoVertex;
                if (!corners[cell(x, z)]) continue;
                slot = static_cast<std::uint16_t>(patch.vertices.size());
                SWaterVertex v;
                v.x = static_cast<std::uint16_t>(x);
                v.z = static_cast<std::uint16_t>(z);
                // Negative where the ground lies under the surface: terrain at 2 with a level of 5
                // gives −3.
                v.depth = world->GetTileHeight(static_cast<float>(x), static_cast<float>(z)) - level;
                patch.vertices.push_back(v);
                box.AddPoint({CGdWorld::kCellSize * static_cast<float>(x), level, CGdWorld::kCellSize * static_cast<float>(z)});
            }
        }
        std::vector<std::uint16_t> indices;
        for (std::uint32_t x = patch.firstX; x < patch.firstX + patch.width; ++x) {
            for (std::uint32_t z = patch.firstZ; z < patch.firstZ + patch.depth; ++z) {
                // A corner can carry a vertex without its cell being in the area; only the area's
                // own cells get triangles.
                if (!area[cell(x, z)]) continue;
                const std::uint32_t lx = x - patch.firstX, lz = z - patch.firstZ;
                const std::uint16_t v00 = table[lx][lz], v10 = table[lx + 1][lz], v01 = table[lx][lz + 1],
                                    v11 = table[lx + 1][lz + 1];
                // Only the newer corner rule leaves row and column 0 without vertices.
                if (v00 == kNoVertex || v10 == kNoVertex || v01 == kNoVertex || v11 == kNoVertex) continue;
                // The diagonal alternates like a chessboard: cell (0, 0) is split from v00 to v11,
                // cell (1, 0) from v01 to v10. All four triangles wind the same way, which has to
                // stay so if the order is changed.
                if ((x ^ z) & 1u) indices.insert(indices.end(), {v00, v01, v10, v01, v11, v10});
                else indices.insert(indices.end(), {v00, v01, v11, v00, v11, v10});
            }
        }
        // All the points lie at the surface level, so the padding gives the flat box a height of
        // 0.2.
        box.min.y -= 0.1f;
        box.max.y += 0.1f;
        // Stored before the skip below, so that box i belongs to patch i even when the patch gets
        // no mesh.
        m_PatchBoxes.push_back(box);
        if (patch.vertices.empty() || indices.empty()) continue;

        patch.mesh = std::make_unique<CDspTemplateMesh<SWaterVertex>>();
        patch.mesh->SetBox(box);
        if (patch.mesh->Create(static_cast<std::uint32_t>(patch.vertices.size()),
                               static_cast<std::uint32_t>(indices.size()))) {
            UploadVertices(patch);
            if (std::uint16_t* out = patch.mesh->LockIndices()) {
                std::copy(indices.begin(), indices.end(), out);
                patch.mesh->UnlockIndices();
            }
        }
        // Swapping with an empty vector gives the memory back, which clear() need not do. The
        // editor keeps the vertices for RefreshDepths.
        if (!m_Editor) std::vector<SWaterVertex>().swap(patch.vertices);
        // The first box replaces the old value; adding to it would stretch the surface box to the
        // unit box at the origin or to an earlier surface.
        if (m_HasSurface) m_SurfaceBox.Add(box);
        else m_SurfaceBox = box;
        m_HasSurface = 1;
    }
    m_HasSurface = !m_Patches.empty() && !m_PatchBoxes.empty() && m_HasSurface ? 1 : 0;
}

void CVisWater::UploadVertices(SPatch& patch) const {
    // The copy fills the whole vertex buffer, so the counts must agree; a patch whose CPU copy has
    // been released is left alone.
    if (!patch.mesh || patch.mesh->GetVertexCount() != patch.vertices.size()) return;
    if (SWaterVertex* out = patch.mesh->LockVertices()) {
        std::copy(patch.vertices.begin(), patch.vertices.end(), out);
        patch.mesh->UnlockVertices();
    }
}

void CVisWater::RefreshDepths() {
    if (!m_Editor || m_Patches.empty()) return;
    const CGdWorld* world = World();
    // Takes the patches in turn: with three of them the calls renew 0, 1, 2, 0, so a terrain edit
    // may need as many calls as there are patches to show up.
    SPatch& patch = m_Patches[m_RefreshIndex % m_Patches.size()];
    if (world) {
        for (SWaterVertex& v : patch.vertices)
            v.depth = world->GetTileHeight(static_cast<float>(v.x), static_cast<float>(v.z)) - m_WaterLevel;
        UploadVertices(patch);
    }
    m_RefreshIndex = static_cast<std::uint32_t>((m_RefreshIndex + 1) % m_Patches.size());
}

CGeoRayHit CVisWater::IntersectRay(const CGeoRay& ray, float) const {
    if (!m_Editor) return {};
    return m_PickBall.Intersect(ray);
}

void CVisWater::UpdateVolumes() {
    m_Volumes.Clear();
    m_Volumes.SetBBox(CDrwVolumes::Draw, m_SurfaceBox);
    m_Volumes.SetBBox(CDrwVolumes::Light, m_SurfaceBox);
}

void CVisWater::Render(CDrwRenderQueue& queue, float passArgument) {
    if (!m_HasSurface || !m_Shown) return;
    if (const CDspView* view = queue.GetView()) {
        // A copy, so pulling in the far plane leaves the view's own frustum as it was.
        CGeoFrustum frustum = view->GetFrustum();
        frustum.AdjustProjection(kWaterFar);
        const CMatVector3 eye = view->GetCamera().GetCameraMatrix().t;
        for (std::size_t i = 0; i < m_Patches.size() && i < m_PatchBoxes.size(); ++i) {
            const CGeoAABox& box = m_PatchBoxes[i];
            SPatch& patch = m_Patches[i];
            // Rejects a box that never received a point, as its maximum is still below its
            // minimum.
            if (!(box.max.x - box.min.x > 0.0f) || !patch.mesh) continue;
            if (!IntersectFrustumBox(frustum, box)) continue;
            // Measured from the eye to the centre of the patch's box, not to the closest point of
            // the water.
            const float distance = (box.GetCenter() - eye).Length();
            // The queue holds the nearest distance so far, so this water takes over only if it is
            // closer than what was reported before. The plane (0, 1, 0, −level) gives a point's
            // height above the surface: y 7 at level 5 gives 2.
            if (distance < queue.GetNearestWaterDistance())
                queue.SetNearestWater(distance, CMatVector4(0.0f, 1.0f, 0.0f, -m_WaterLevel));
            queue.AddMesh(*this, *patch.mesh, m_Material, nullptr, passArgument, nullptr);
        }
    }
    RefreshDepths();
}

// The order matters: listening ends first, the entity pointer is kept aside for the manager's map,
// and the delete comes last because no member may be touched after it.
void CVisWater::OnPositionedDestroyed(CGdEntityPositioned*) {
    UnregisterListeners();
    CGdWater* water = m_Water;
    m_Water = nullptr;
    CVisManager::EraseEntityNode(*water, this);
    delete this;
}

void CVisWater::OnVisPositionChanged(CGdEntityPositioned* entity, const CMatVector3&) {
    const CMatMatrix43 transform = entity->GetTransform();
    SetTransform(transform);
    m_PickBall.SetCentre({transform.t.x, transform.t.y + m_WaterLevel + 1.0f, transform.t.z});
}

bool CVisWater::AcceptsBox(const CGeoAABox& box) const {
    const CGdWorld* world = World();
    if (!world) return m_Water == nullptr;
    const CGeoHeightField& field = world->GetHeightField();
    // Only the cell under the box's centre decides, so a box across a shoreline goes by where its
    // middle lies; its height plays no part.
    const CMatVector3 centre = box.GetCenter();
    const auto x = static_cast<std::int64_t>(std::floor(centre.x * field.GetInvCellSizeX()));
    const auto z = static_cast<std::int64_t>(std::floor(centre.z * field.GetInvCellSizeZ()));
    const CGdWaterRegistry& registry = world->GetWaterRegistry();
    const std::uint16_t id = registry.GetCell(x, z);
    // Id 0 marks a cell without water.
    if (id == 0) return m_Water == nullptr;
    return registry.GetWater(id) == m_Water;
}
