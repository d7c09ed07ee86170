#pragma once

#include <cstdint>

#include "DspIndices.h"
#include "DspMesh.h"
#include "DspVertices.h"

// A vertex list of one vertex type T, which names its layout: T::kFormat (a vertex format code) and
// sizeof(T) as the stride (at least the code's element size).
template <typename T>
class CDspTemplateVertices : public CDspVertices {
public:
    static_assert(sizeof(T) >= 1, "vertex type");

    std::uint32_t GetFormat() const override { return T::kFormat; }
    // (Re)creates the buffer for count vertices; false and an empty list for 0 or when no buffer was made.
    bool Create(std::uint32_t count, std::uint32_t usage) {
        return CDspVertices::Create(count, sizeof(T), T::kFormat, usage);
    }
};

// A triangle-list mesh of one stream of T and 16-bit indices. Lock/Unlock fill the buffers; the counts given to
// Create are the draw counts (the index count decides the primitives). Indices are only handed out while the
// index count is not zero. Needs the buffer manager while it holds buffers. GUI thread only.
template <typename T>
class CDspTemplateMesh : public CDspMesh {
public:
    CDspTemplateMesh() : CDspMesh(0, 0, 1, DSP_PRIM_TRIANGLELIST) {}

    CDspVertices* GetVertices(std::uint32_t stream) override { return stream == 0 ? &m_Vertices : nullptr; }
    CDspIndices* GetIndices() override { return m_IndexCount != 0 ? &m_Indices : nullptr; }

    // Recreates both buffers (the old ones are released) and stores the counts. On failure both counts are 0.
    bool Create(std::uint32_t vertexCount, std::uint32_t indexCount, std::uint32_t usage = 0) {
        const bool ok = m_Vertices.Create(vertexCount, usage) && m_Indices.Create(indexCount, false, usage);
        SetCounts(ok ? vertexCount : 0, ok ? indexCount : 0);
        return ok;
    }
    // Releases both buffers; the counts become 0.
    void Release() {
        m_Vertices.Create(0, 0);
        m_Indices.Create(0, false, 0);
        SetCounts(0, 0);
    }

    // The whole buffer; null when there is none or the lock fails. Unlock only after a successful lock.
    T* LockVertices() {
        T* out = nullptr;
        return m_Vertices.LockAll(out) ? out : nullptr;
    }
    void UnlockVertices() { m_Vertices.Unlock(); }
    std::uint16_t* LockIndices() {
        std::uint16_t* out = nullptr;
        return m_Indices.LockAll(out) ? out : nullptr;
    }
    void UnlockIndices() { m_Indices.Unlock(); }

    const CDspTemplateVertices<T>& Vertices() const { return m_Vertices; }
    const CDspIndices& Indices() const { return m_Indices; }

private:
    CDspTemplateVertices<T> m_Vertices;
    CDspIndices m_Indices;
};
