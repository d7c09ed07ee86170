#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DspMesh.h"
#include "GdEntityListener.h"
#include "MtlSH4.h"

class CDrwRenderContext;
class CDspView;
class CGdEntityImpostor;
class IDrwAtmosphere;
struct CGdEntityImpostorDesc;

// One vertex of an impostor slice: corners ±32767, the slice's depth, w 1; colour bytes 0, 0, 0 and the
// slice's alpha; texture coordinates 0 or 32767.
struct SImpostorVertex {
    std::int16_t x, y, z, w;
    std::uint8_t colour[4];
    std::int16_t u, v;
};
static_assert(sizeof(SImpostorVertex) == 16);

// A stack of n textured slices (vertex format 0x20008002, 16-bit indices, triangle list), filled once.
class CVisImpostorSliceMesh : public CDspMesh {
public:
    explicit CVisImpostorSliceMesh(std::uint32_t slices);
    ~CVisImpostorSliceMesh() override;
    CDspVertices* GetVertices(std::uint32_t stream) override;
    CDspIndices* GetIndices() override;

    std::uint32_t GetSliceCount() const { return m_Slices; }
    // The data uploaded into the buffers (kept: the buffers exist only with a display).
    const std::vector<SImpostorVertex>& GetVertexData() const { return m_VertexData; }
    const std::vector<std::uint16_t>& GetIndexData() const { return m_IndexData; }

    static std::vector<SImpostorVertex> BuildVertices(std::uint32_t slices);
    static std::vector<std::uint16_t> BuildIndices(std::uint32_t slices);

private:
    std::uint32_t m_Slices;
    std::vector<SImpostorVertex> m_VertexData;
    std::vector<std::uint16_t> m_IndexData;
    std::unique_ptr<CDspVertices> m_Vertices;
    std::unique_ptr<CDspIndices> m_Indices;
};

// The visual of one impostor entity (category 6): a stack of slices from the shared mesh chosen by the
// description's slice setting. Not a draw node: the root keeps impostors in its set and draws them itself;
// the entity factory does not register them with the manager. Listens to its entity: when the entity is
// destroyed the impostor leaves the root's set and deletes itself. GUI thread only.
class CVisImpostor : public CGdEntityListener {
public:
    static constexpr std::uint32_t kShapes = 3;

    // The first living impostor builds the three shared meshes (1, 5 and 11 slices).
    explicit CVisImpostor(CGdEntityImpostor& entity);
    // The last one releases them; unregisters from the entity while it still exists.
    ~CVisImpostor() override;
    CVisImpostor(const CVisImpostor&) = delete;
    CVisImpostor& operator=(const CVisImpostor&) = delete;

    void OnEntityDestroyed(CGdEntity* entity) override;

    // Draws the slices with the description's transform and the material (pass kind 0); the atmosphere (may be
    // null) sets the material's two colours first. Returns the mesh handed to the draw: none while the entity is
    // switched off or for a slice setting other than 0, 1 or 2.
    const CVisImpostorSliceMesh* Render(CDspView& view, const CDrwRenderContext& context,
                                        const IDrwAtmosphere* atmosphere);
    // The shared mesh the description selects, or null for an unknown slice setting.
    const CVisImpostorSliceMesh* GetSliceMesh() const;

    // Colour map "<name>_color_depth", parameter map "<name>_sh4".
    const CMtlSH4& GetMaterial() const { return m_Material; }
    const CGdEntityImpostorDesc& GetDesc() const { return *m_Desc; }
    CGdEntityImpostor* GetEntity() const { return m_Entity; }

    // The shared mesh of a shape (0: 1 slice, 1: 5, 2: 11); null while no impostor lives.
    static const CVisImpostorSliceMesh* GetSharedMesh(std::uint32_t shape);
    static std::uint32_t GetLivingCount();

private:
    const CGdEntityImpostorDesc* m_Desc;
    CMtlSH4 m_Material;
    std::uint32_t m_Key[3];
    CGdEntityImpostor* m_Entity;
};
