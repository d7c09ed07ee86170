#pragma once

#include <cstdint>
#include <memory>

#include "DspMesh.h"

class CDrwRenderContext;
class CDspMonoColorMaterial;
class CDspSimpleVertices;
class CDspStdIndices;
struct CMatMatrix43;

// Common part of the box and sphere overlays: owned position list (12-byte vertices), 16-bit index list,
// mono-colour material (depth-tested) and render context; Draw sets the world matrix and renders itself.
// GUI thread only.
class CHelperMesh : public CDspMesh {
public:
    ~CHelperMesh() override;

    CDspVertices* GetVertices(std::uint32_t stream) override;
    CDspIndices* GetIndices() override;

    void SetColor(const float rgb[3]);
    const float* GetColor() const;
    CDspMonoColorMaterial& GetMaterial() { return *m_Material; }

    // The transform goes to the view as the world matrix, then the mesh renders with its own context and
    // material. → whether a draw call was issued.
    bool Draw(CDspView& view, const CMatMatrix43& transform);

protected:
    CHelperMesh(std::uint32_t vertexCount, std::uint32_t indexCount, std::uint32_t kind, const float rgb[3]);
    // Fills the index list from `indices` (index count entries); false when it cannot be locked.
    bool WriteIndices(const std::uint16_t* indices);
    // Locks the position list (vertex count × 3 floats); null when it cannot be locked. Unlock afterwards.
    float* LockPositions();
    void UnlockPositions();

private:
    std::unique_ptr<CDspSimpleVertices> m_Vertices;
    std::unique_ptr<CDspStdIndices> m_Indices;
    std::unique_ptr<CDspMonoColorMaterial> m_Material;
    std::unique_ptr<CDrwRenderContext> m_Context;
};
