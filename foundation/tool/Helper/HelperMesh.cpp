/*
 * Holds the buffers, material and render context that the overlay meshes share, and hands the
 * buffers to the base mesh through its getters. Derived constructors fill the index list once with
 * WriteIndices, then write positions between LockPositions and UnlockPositions. Draw sets the
 * view's world matrix and does not put the earlier one back.
 */
#include "HelperMesh.h"

#include <algorithm>

#include "DrwRenderContext.h"
#include "DspIndices.h"
#include "DspStdMaterials.h"
#include "DspVertices.h"
#include "DspView.h"
#include "MatMatrix43.h"

CHelperMesh::CHelperMesh(std::uint32_t vertexCount, std::uint32_t indexCount, std::uint32_t kind,
                         const float rgb[3])
    : CDspMesh(vertexCount, indexCount, 1, kind),
      m_Vertices(std::make_unique<CDspSimpleVertices>(vertexCount, 0)),
      m_Indices(std::make_unique<CDspStdIndices>(indexCount, 0)),
      m_Material(std::make_unique<CDspMonoColorMaterial>(rgb, 0)),
      m_Context(std::make_unique<CDrwRenderContext>()) {}

CHelperMesh::~CHelperMesh() = default;

CDspVertices* CHelperMesh::GetVertices(std::uint32_t stream) { return stream == 0 ? m_Vertices.get() : nullptr; }

CDspIndices* CHelperMesh::GetIndices() { return m_Indices.get(); }

void CHelperMesh::SetColor(const float rgb[3]) { std::copy(rgb, rgb + 3, m_Material->monoColor); }

const float* CHelperMesh::GetColor() const { return m_Material->monoColor; }

bool CHelperMesh::Draw(CDspView& view, const CMatMatrix43& transform) {
    view.SetWorldMatrix(transform);
    return Render(view, *m_Context, *m_Material, nullptr, 0);
}

// Copies exactly m_IndexCount entries, so the source array must hold at least that many.
bool CHelperMesh::WriteIndices(const std::uint16_t* indices) {
    std::uint16_t* out = nullptr;
    if (!m_Indices->LockAll(out) || !out) return false;
    std::copy(indices, indices + m_IndexCount, out);
    m_Indices->Unlock();
    return true;
}

float* CHelperMesh::LockPositions() {
    float* out = nullptr;
    if (!m_Vertices->LockAll(out)) return nullptr;
    // A lock that succeeds but yields no pointer is released here, because callers unlock only
    // when they get a pointer.
    if (!out) m_Vertices->Unlock();
    return out;
}

void CHelperMesh::UnlockPositions() { m_Vertices->Unlock(); }
