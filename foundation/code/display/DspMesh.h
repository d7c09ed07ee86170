#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DspFormats.h"
#include "GeoAABox.h"

class CBaseStreamInput;
class CDrwRenderContext;
class CDspDynamicIndices16;
class CDspDynamicVertices;
class CDspIndices;
class CDspMaterial;
class CDspVertices;
class CDspView;
struct CDspMaterialDynamicData;

// A declaration of a mesh for one wanted element mask.
struct SDspMeshDeclaration {
    std::uint32_t wanted = 0;
    std::int32_t handle = -1;
    std::uint32_t streamsUsed = 0;
};

// The unit the engine draws: vertex lists (streams), optional indices, a primitive kind (EDspPrimitive) and a
// local box. Render asks the material which elements the view's pass reads, binds a matching declaration, the
// streams and the indices, and draws. GUI thread only.
class CDspMesh {
public:
    CDspMesh();
    CDspMesh(std::uint32_t vertexCount, std::uint32_t indexCount, std::uint32_t streamCount, std::uint32_t kind);
    virtual ~CDspMesh();
    CDspMesh(const CDspMesh&) = delete;
    CDspMesh& operator=(const CDspMesh&) = delete;

    virtual CDspVertices* GetVertices(std::uint32_t stream);
    virtual CDspIndices* GetIndices();
    virtual std::int32_t Query(std::int32_t) { return 0; }
    // Called before drawing while the dirty flag is set; false skips the draw.
    virtual bool Update() { return true; }

    // → whether a draw call was issued. `data` may be null; the pass argument goes to the colour pass only.
    bool Render(CDspView& view, const CDrwRenderContext& context, CDspMaterial& material,
                const CDspMaterialDynamicData* data, std::uint32_t passArgument);
    // The cached declaration for the wanted mask (built through the display's declaration cache on first use).
    SDspMeshDeclaration GetDeclaration(std::uint32_t wanted);
    // Points n, line lists n / 2, strips n − 1 and n − 2 (never below 0), triangle lists n / 3, other kinds 0;
    // n the index count, or the vertex count without indices.
    std::uint32_t GetPrimitiveCount() const;
    static std::uint32_t PrimitiveCount(std::uint32_t kind, std::uint32_t n);

    std::uint32_t GetVertexCount() const { return m_VertexCount; }
    std::uint32_t GetIndexCount() const { return m_IndexCount; }
    std::uint32_t GetStreamCount() const { return m_StreamCount; }
    std::uint32_t GetPrimitiveKind() const { return m_PrimitiveKind; }
    void SetPrimitiveKind(std::uint32_t kind) { m_PrimitiveKind = kind; }
    void SetCounts(std::uint32_t vertexCount, std::uint32_t indexCount) {
        m_VertexCount = vertexCount;
        m_IndexCount = indexCount;
    }
    const CGeoAABox& GetBox() const { return m_Box; }
    void SetBox(const CGeoAABox& box) { m_Box = box; }
    bool IsDirty() const { return m_Dirty; }
    void SetDirty(bool dirty) { m_Dirty = dirty; }
    // A cell shared by meshes of one layout: the declaration (of stream 0 only) is kept there instead of the cache.
    void SetPresetDeclarationCell(std::int32_t* cell) { m_PresetDeclaration = cell; }
    const std::vector<SDspMeshDeclaration>& GetDeclarationCache() const { return m_Declarations; }

protected:
    std::uint32_t m_VertexCount = 0;
    std::uint32_t m_IndexCount = 0;
    std::uint32_t m_StreamCount = 0;
    CGeoAABox m_Box{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    bool m_Dirty = false;
    std::uint32_t m_PrimitiveKind = DSP_PRIM_TRIANGLELIST;
    std::vector<SDspMeshDeclaration> m_Declarations;
    std::int32_t* m_PresetDeclaration = nullptr;
};

// Fixed lists created once: one CDspStdVertices stream and 16-bit (or, with index32, 32-bit) indices.
class CDspStdMesh : public CDspMesh {
public:
    CDspStdMesh(std::uint32_t vertexCount, std::uint32_t indexCount, std::uint32_t index32);
    ~CDspStdMesh() override;
    CDspVertices* GetVertices(std::uint32_t stream) override;
    CDspIndices* GetIndices() override;

    bool LockVertices(void*& out);
    void UnlockVertices();
    // false for 32-bit indices.
    bool LockIndices(std::uint16_t*& out);
    void UnlockIndices();

private:
    std::unique_ptr<CDspVertices> m_Vertices;
    std::unique_ptr<CDspIndices> m_Indices;
    bool m_Index32;
};

// A mesh read from a display resource: V, T, 3T 16-bit indices, up to 4 streams {format code, stride, vertices},
// the box. Throws CBaseStreamException (code 2) for more than 4 streams, a format code it has no list for, a
// stride that is not the list's, or an index at or past V; a short stream throws the stream's read error. When a
// lock fails the record is still read through, so the stream stays in step.
class CDspStaticMesh : public CDspMesh {
public:
    explicit CDspStaticMesh(CBaseStreamInput& in);
    ~CDspStaticMesh() override;
    CDspVertices* GetVertices(std::uint32_t stream) override;
    CDspIndices* GetIndices() override;

    // The list for a format code of a display resource (usage as given); null for a code without one.
    static std::unique_ptr<CDspVertices> CreateVertexList(std::uint32_t formatCode, std::uint32_t count,
                                                          std::uint32_t usage);

private:
    std::unique_ptr<CDspVertices> m_Streams[4];
    std::unique_ptr<CDspIndices> m_Indices;
};

// Geometry written per draw into rings: the display's shared instance (DspGetDynamicMesh) and those of the
// terrain and the debug overlay.
class CDspDynamicMesh : public CDspMesh {
public:
    CDspDynamicMesh(std::uint32_t vertexBytes, std::uint32_t indexBytes);
    ~CDspDynamicMesh() override;
    CDspVertices* GetVertices(std::uint32_t stream) override;
    CDspIndices* GetIndices() override;

    // Copies count × stride bytes into the vertex ring (discarding when asked by SetDiscardNext) and takes the
    // layout and count; false, counts unchanged, when the ring gives no space.
    bool SetVertices(const void* data, std::uint32_t count, std::uint32_t stride, std::uint32_t formatCode);
    // With data and count > 0 (only for a mesh with its own index ring): copies the indices and draws indexed;
    // otherwise the next draw is non-indexed. False, counts unchanged, when the ring gives no space.
    bool SetIndices(const std::uint16_t* data, std::uint32_t count);
    void SetDiscardNext() { m_DiscardNext = true; }
    // An index list of someone else's (not owned) for the next draws.
    void SetExternalIndices(CDspIndices* indices) {
        m_ExternalIndices = indices;
        m_UseExternal = true;
    }

private:
    std::unique_ptr<CDspDynamicVertices> m_Vertices;
    std::unique_ptr<CDspDynamicIndices16> m_Indices;
    CDspIndices* m_ExternalIndices = nullptr;
    bool m_DiscardNext = false;
    bool m_UseExternal = true;
};

// The display's shared dynamic mesh (null without a device).
CDspDynamicMesh* DspGetDynamicMesh();
class IDspDynamicMesh;
// The display's hook that creates and destroys the shared dynamic mesh (the one installed by default).
IDspDynamicMesh& DspDynamicMeshService();

// Vertex layouts of the stream meshes.
struct SDspVertex_XYZ {
    float x, y, z, unused;
};
struct SDspVertex_XYZ_Tex1 {
    float x, y, z, u, v, unused[3];
};
struct SDspVertex_XYZ_Diffuse_Tex1 {
    float x, y, z;
    std::uint32_t diffuse;  // A8R8G8B8
    float u, v, unused[2];
};
// Stride and format code each vertex type streams with.
template <typename T>
struct SDspStreamVertexFormat;
template <>
struct SDspStreamVertexFormat<SDspVertex_XYZ> {
    static constexpr std::uint32_t kStride = 16, kFormat = 0x1;
};
template <>
struct SDspStreamVertexFormat<SDspVertex_XYZ_Tex1> {
    static constexpr std::uint32_t kStride = 32, kFormat = 0x20001;
};
template <>
struct SDspStreamVertexFormat<SDspVertex_XYZ_Diffuse_Tex1> {
    static constexpr std::uint32_t kStride = 32, kFormat = 0x28001;
};

// CPU arrays streamed into the shared dynamic mesh at every draw (the dirty flag stays set).
class CDspStreamMeshBase : public CDspMesh {
public:
    CDspStreamMeshBase(std::uint32_t stride, std::uint32_t formatCode);
    CDspVertices* GetVertices(std::uint32_t stream) override;
    CDspIndices* GetIndices() override;
    bool Update() override;

    std::vector<std::uint16_t>& Indices() { return m_IndexData; }
    const std::vector<std::uint16_t>& Indices() const { return m_IndexData; }

protected:
    virtual const void* VertexData() const = 0;
    virtual std::uint32_t VertexDataCount() const = 0;

private:
    std::uint32_t m_Stride;
    std::uint32_t m_Format;
    std::vector<std::uint16_t> m_IndexData;
};

template <typename T>
class CDspStreamMesh : public CDspStreamMeshBase {
public:
    CDspStreamMesh() : CDspStreamMeshBase(SDspStreamVertexFormat<T>::kStride, SDspStreamVertexFormat<T>::kFormat) {
        static_assert(sizeof(T) == SDspStreamVertexFormat<T>::kStride);
    }
    std::vector<T>& Vertices() { return m_VertexData; }
    const std::vector<T>& Vertices() const { return m_VertexData; }

protected:
    const void* VertexData() const override { return m_VertexData.data(); }
    std::uint32_t VertexDataCount() const override { return static_cast<std::uint32_t>(m_VertexData.size()); }

private:
    std::vector<T> m_VertexData;
};
