/*
 * Draws impostor entities as stacks of textured slices. The three slice meshes are shared: the
 * first living impostor builds them and the last one's destructor frees them, with g_Living as the
 * count. Render picks a mesh by the description's slice setting, tints the material from the
 * atmosphere and draws. An impostor listens to its entity and deletes itself when that entity is
 * destroyed, so it must live on the heap.
 */
#include "VisImpostor.h"

#include <set>

#include "DspIndices.h"
#include "DspVertices.h"
#include "DspView.h"
#include "GdEntityImpostor.h"
#include "GdEntityRef.h"
#include "GdIdAdministration.h"
#include "IDrwAtmosphere.h"
#include "VisMain.h"
#include "SkAnimation.h"
#include "VisManager.h"

namespace {
// Indexed by the description's slice setting, not by a number of slices: setting 1 selects 5
// slices.
constexpr std::uint32_t kSliceCounts[CVisImpostor::kShapes] = {1, 5, 11};

std::unique_ptr<CVisImpostorSliceMesh> g_Meshes[CVisImpostor::kShapes];
std::uint32_t g_Living = 0;
}  // namespace

std::vector<SImpostorVertex> CVisImpostorSliceMesh::BuildVertices(std::uint32_t slices) {
    std::vector<SImpostorVertex> vertices;
    vertices.reserve(slices * 4);
    for (std::uint32_t k = 0; k < slices; ++k) {
        // Spreads the slices evenly from −32767 to 32767. Five slices give −32767, −16384, 0,
        // 16383 and 32767, the fractions being cut off. A single slice sits at 0, which also
        // avoids dividing by zero.
        const auto depth =
            static_cast<std::int16_t>(slices < 2 ? 0 : static_cast<std::int32_t>(k * 65534 / (slices - 1)) - 32767);
        // Rises with the slice and ends at 255: five slices give 51, 102, 153, 204 and 255. No
        // slice is fully transparent at these counts.
        const auto alpha = static_cast<std::uint8_t>(255 * (k + 1) / slices);
        // Columns are x, y, u, v. The v coordinate runs against y, so the lower corners take the
        // texture's far edge.
        const std::int16_t corners[4][4] = {
            {-32767, -32767, 0, 32767}, {32767, -32767, 32767, 32767}, {-32767, 32767, 0, 0}, {32767, 32767, 32767, 0}};
        for (const auto& c : corners) vertices.push_back({c[0], c[1], depth, 1, {0, 0, 0, alpha}, c[2], c[3]});
    }
    return vertices;
}

std::vector<std::uint16_t> CVisImpostorSliceMesh::BuildIndices(std::uint32_t slices) {
    std::vector<std::uint16_t> indices;
    indices.reserve(slices * 6);
    for (std::uint32_t k = 0; k < slices; ++k) {
        const auto b = static_cast<std::uint16_t>(4 * k);
        // Both triangles of a quad wind the same way. Slice 1 starts at vertex 4 and gives 4, 6,
        // 5, 5, 6, 7. Indices have 16 bits, which limits a mesh to 16384 slices.
        for (const std::uint16_t i : {0, 2, 1, 1, 2, 3}) indices.push_back(static_cast<std::uint16_t>(b + i));
    }
    return indices;
}

CVisImpostorSliceMesh::CVisImpostorSliceMesh(std::uint32_t slices)
    : CDspMesh(slices * 4, slices * 6, 1, DSP_PRIM_TRIANGLELIST),
      m_Slices(slices),
      m_VertexData(BuildVertices(slices)),
      m_IndexData(BuildIndices(slices)),
      m_Vertices(std::make_unique<CDspP4sCT2sVertices>(slices * 4, 0)),
      m_Indices(std::make_unique<CDspStdIndices>(slices * 6, 0)) {
    // Without a display the buffers are empty and only the kept data exists.
    SImpostorVertex* vertices = nullptr;
    if (m_Vertices->GetCount() && m_Vertices->LockAll(vertices) && vertices) {
        std::copy(m_VertexData.begin(), m_VertexData.end(), vertices);
        m_Vertices->Unlock();
    }
    std::uint16_t* indices = nullptr;
    if (m_Indices->GetCount() && m_Indices->LockAll(indices) && indices) {
        std::copy(m_IndexData.begin(), m_IndexData.end(), indices);
        m_Indices->Unlock();
    }
}

CVisImpostorSliceMesh::~CVisImpostorSliceMesh() = default;

CDspVertices* CVisImpostorSliceMesh::GetVertices(std::uint32_t stream) {
    return stream == 0 ? m_Vertices.get() : nullptr;
}

CDspIndices* CVisImpostorSliceMesh::GetIndices() { return m_Indices.get(); }

namespace {
// The shared meshes go before the impostor's members are made.
const CGdEntityImpostorDesc& CountImpostor(const CGdEntityImpostor& entity) {
    if (g_Living == 0) {
        for (std::uint32_t i = 0; i < CVisImpostor::kShapes; ++i)
            g_Meshes[i] = std::make_unique<CVisImpostorSliceMesh>(kSliceCounts[i]);
    }
    // Counted after the meshes are made: if building one throws, the count stays 0 and the next
    // impostor tries again.
    ++g_Living;
    return entity.GetDesc();
}
}  // namespace

// m_Desc has to remain the first declared member. Its initialiser counts the impostor and makes
// the meshes, and the material's names are then read through it.
CVisImpostor::CVisImpostor(CGdEntityImpostor& entity)
    : m_Desc(&CountImpostor(entity)),
      m_Material(m_Desc->Name + "_color_depth", m_Desc->Name + "_sh4"),
      m_Entity(&entity) {
    // The key is copied so that the destructor can look the entity up without touching m_Entity,
    // which may dangle by then.
    const CGdEntityRef& ref = entity.GetRef();
    m_Key[0] = ref.Category;
    m_Key[1] = ref.SubCategory;
    m_Key[2] = ref.ID;
    entity.AddListener(this, "CVisImpostor::CVisImpostor");
}

CVisImpostor::~CVisImpostor() {
    if (--g_Living == 0) {
        for (auto& mesh : g_Meshes) mesh.reset();
    }
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    if (ids) {
        // The lookup answers whether the entity still exists; null means there is no listener list
        // left to leave.
        if (CGdEntity* entity = ids->GetEntityByRef(CGdEntityRef(m_Key[0], m_Key[1], m_Key[2])))
            entity->RemoveListener(this);
    }
}

void CVisImpostor::OnEntityDestroyed(CGdEntity*) {
    // The entity is going: nothing to unregister from afterwards.
    m_Entity->RemoveListener(this);
    // With the key cleared, the destructor does not look this entity up again.
    m_Key[0] = m_Key[1] = m_Key[2] = 0;
    CVisManager* manager = CVisManager::GetInstance();
    CVisMain* root = manager ? manager->GetRoot() : nullptr;
    // Leaves the root's set before the delete, or the root would go on to draw a dead pointer.
    // Callers must not use the impostor after this method.
    if (root) root->RemoveImpostor(this);
    delete this;
}

const CVisImpostorSliceMesh* CVisImpostor::GetSliceMesh() const {
    return m_Desc->Slices < kShapes ? g_Meshes[m_Desc->Slices].get() : nullptr;
}

const CVisImpostorSliceMesh* CVisImpostor::Render(CDspView& view, const CDrwRenderContext& context,
                                                 const IDrwAtmosphere* atmosphere) {
    if (!m_Entity->IsActive()) return nullptr;
    CVisImpostorSliceMesh* mesh = m_Desc->Slices < kShapes ? g_Meshes[m_Desc->Slices].get() : nullptr;
    if (!mesh) return nullptr;
    if (atmosphere) {
        // Keeps the direction from the camera but replaces the true distance: an impostor 300
        // units away with a FogDistance of 50 is fogged as if it stood at 50.
        const CMatVector3 toImpostor =
            (m_Desc->Transform.t - view.GetCamera().GetCameraMatrix().t).GetNormalized() * m_Desc->FogDistance;
        const SDrwScattering scattering = atmosphere->GetScattering(toImpostor);
        const CMatVector3& e = scattering.extinction;
        const CMatVector3& s = scattering.inScattered;
        const float first[4] = {e.x, e.y, e.z, 0.0f};
        const float second[4] = {s.x, s.y, s.z, 0.0f};
        // Skipped when the atmosphere is null, so the material then keeps the colours it had.
        m_Material.SetColors(first, second);
    }
    view.SetWorldMatrix(m_Desc->Transform);
    mesh->Render(view, context, m_Material, nullptr, 0);
    return mesh;
}

const CVisImpostorSliceMesh* CVisImpostor::GetSharedMesh(std::uint32_t shape) {
    return shape < kShapes ? g_Meshes[shape].get() : nullptr;
}

std::uint32_t CVisImpostor::GetLivingCount() { return g_Living; }
