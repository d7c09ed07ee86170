/*
 * Draws meshes and supplies their vertex and index data from fixed lists, a stream or shared
 * dynamic buffers. Render drives it all: a dirty mesh is updated first, the material then sets up
 * the pass and answers with the vertex elements it wants, and GetDeclaration matches these to the
 * mesh's streams before the draw. Subclasses mainly provide the lists through GetVertices and
 * GetIndices, and a null index list means a plain draw. Stream meshes own no buffers: they copy
 * their data into the one shared dynamic mesh just before drawing, so that mesh must exist by
 * then.
 */
#include "DspMesh.h"

#include <algorithm>
#include <cstring>

#include "BaseDriverTable.h"
#include "BaseStream.h"
#include "BaseStreamException.h"
#include "DspBaseMain.h"
#include "DspDisplayServices.h"
#include "DspIndices.h"
#include "DspMaterial.h"
#include "DspVertices.h"
#include "DspView.h"

// ---- CDspMesh ----

CDspMesh::CDspMesh() = default;

CDspMesh::CDspMesh(std::uint32_t vertexCount, std::uint32_t indexCount, std::uint32_t streamCount, std::uint32_t kind)
    : m_VertexCount(vertexCount), m_IndexCount(indexCount), m_StreamCount(streamCount), m_PrimitiveKind(kind) {}

CDspMesh::~CDspMesh() = default;

// The base owns no lists; a subclass that leaves GetIndices alone is drawn without indices.
CDspVertices* CDspMesh::GetVertices(std::uint32_t) { return nullptr; }
CDspIndices* CDspMesh::GetIndices() { return nullptr; }

// Turns a number of indices or vertices into primitives. Lists drop an incomplete tail, so 7
// entries make 2 triangles; a strip of 5 makes 3. The strip guards keep short input at 0, since n
// − 2 on an unsigned 1 would wrap to a huge count. Unknown kinds give 0, which makes Render skip
// the draw.
std::uint32_t CDspMesh::PrimitiveCount(std::uint32_t kind, std::uint32_t n) {
    switch (kind) {
    case DSP_PRIM_POINTLIST: return n;
    case DSP_PRIM_LINELIST: return n / 2;
    case DSP_PRIM_LINESTRIP: return n > 1 ? n - 1 : 0;
    case DSP_PRIM_TRIANGLELIST: return n / 3;
    case DSP_PRIM_TRIANGLESTRIP: return n > 2 ? n - 2 : 0;
    default: return 0;
    }
}

std::uint32_t CDspMesh::GetPrimitiveCount() const {
    // An index count of 0 marks a mesh without indices, whose vertices then count directly.
    return PrimitiveCount(m_PrimitiveKind, m_IndexCount != 0 ? m_IndexCount : m_VertexCount);
}

SDspMeshDeclaration CDspMesh::GetDeclaration(std::uint32_t wanted) {
    CDspBaseMain* display = DspGetDisplay();
    // A preset declaration covers stream 0 alone and keeps a single handle, where −1 means not
    // made yet; it bypasses the list of records below.
    if (m_PresetDeclaration) {
        CDspVertices* vertices = GetVertices(0);
        const std::uint32_t format = vertices ? vertices->GetFormat() : 0;
        if (*m_PresetDeclaration == -1 && display) {
            const std::uint32_t masks[4] = {wanted & format, 0, 0, 0};
            const std::uint32_t codes[4] = {format, 0, 0, 0};
            display->GetVertexDeclaration(masks, codes, 1, *m_PresetDeclaration);
        }
        return {format, *m_PresetDeclaration, 1};
    }
    // Records are kept per wanted mask, so a mesh's streams must keep their formats once a mask
    // has been resolved.
    for (const SDspMeshDeclaration& d : m_Declarations)
        if (d.wanted == wanted) return d;
    std::uint32_t masks[4] = {}, codes[4] = {};
    std::uint32_t remaining = wanted, used = 0;
    // Each wanted element comes from the first stream that has it. With wanted 0x80D and streams
    // of 0x801 and 0xC, stream 0 takes 0x801 and leaves 0xC, stream 1 takes the rest, and the loop
    // ends with `used` at 2. Later streams are then not bound at all.
    for (std::uint32_t d = 0; d < m_StreamCount && d < 4; ++d) {
        CDspVertices* vertices = GetVertices(d);
        codes[d] = vertices ? vertices->GetFormat() : 0;
        masks[d] = remaining & codes[d];
        remaining &= ~codes[d];
        used = d + 1;
        if (remaining == 0) break;
    }
    SDspMeshDeclaration record{wanted, -1, used};
    if (display) display->GetVertexDeclaration(masks, codes, used, record.handle);
    m_Declarations.push_back(record);
    return record;
}

bool CDspMesh::Render(CDspView& view, const CDrwRenderContext& context, CDspMaterial& material,
                      const CDspMaterialDynamicData* data, std::uint32_t passArgument) {
    // The update has to come first: it sets the counts and formats that the declaration and the
    // draw read below.
    if (m_Dirty && !Update()) return false;
    std::uint32_t wanted = 0;
    // The pass kind selects the material method, which returns the mask of vertex elements its
    // shader needs; 0 means there is nothing to draw in this pass. Only the colour pass receives
    // passArgument.
    switch (view.GetPassKind()) {
    case 2: wanted = material.RenderShadowmap(view, context, data); break;
    case 64: wanted = material.RenderDepth(view, context, data); break;
    case 32: wanted = material.RenderFlatshade(view, context, data); break;
    case 80: wanted = material.RenderFlatshade80(view, context, data); break;
    case 96: wanted = material.RenderNormals(view, context, data); break;
    default: wanted = material.RenderColor(view, context, data, passArgument); break;
    }
    if (wanted == 0) return false;
    const SDspMeshDeclaration record = GetDeclaration(wanted);
    if (!view.SetVertexDeclaration(record.handle)) return false;
    // Only the streams counted in the record are bound, and the index i must match the stream
    // number the declaration was built with.
    for (std::uint32_t i = 0; i < record.streamsUsed; ++i)
        if (CDspVertices* vertices = GetVertices(i)) vertices->SetStream(view, i);
    // A primitiveCount of −1 in the dynamic data means the whole mesh; any other value replaces
    // the count, so 0 draws nothing.
    const std::uint32_t primitives = data && data->primitiveCount != -1 ? static_cast<std::uint32_t>(data->primitiveCount)
                                                                        : GetPrimitiveCount();
    if (primitives == 0) return false;
    if (CDspIndices* indices = GetIndices()) {
        view.SetIndices(indices->GetBuffer(), indices->GetOffset());
        view.DrawIndexed(m_VertexCount, primitives, 0, m_PrimitiveKind);
    } else {
        view.Draw(primitives, 0, m_PrimitiveKind);
    }
    return true;
}

// ---- CDspStdMesh ----

CDspStdMesh::CDspStdMesh(std::uint32_t vertexCount, std::uint32_t indexCount, std::uint32_t index32)
    : CDspMesh(vertexCount, indexCount, 1, DSP_PRIM_TRIANGLELIST),
      m_Vertices(std::make_unique<CDspStdVertices>(vertexCount, 0)), m_Index32(index32 != 0) {
    // The index width is chosen once, at construction, and decides whether LockIndices can be used
    // later.
    if (m_Index32)
        m_Indices = std::make_unique<CDspBigIndices>(indexCount, 0);
    else
        m_Indices = std::make_unique<CDspStdIndices>(indexCount, 0);
}

CDspStdMesh::~CDspStdMesh() = default;

CDspVertices* CDspStdMesh::GetVertices(std::uint32_t) { return m_Vertices.get(); }
CDspIndices* CDspStdMesh::GetIndices() { return m_Indices.get(); }

bool CDspStdMesh::LockVertices(void*& out) { return m_Vertices->Lock(out, 0, 0, false); }
void CDspStdMesh::UnlockVertices() { m_Vertices->Unlock(); }

bool CDspStdMesh::LockIndices(std::uint16_t*& out) {
    out = nullptr;
    // The caller would write 16-bit values, which do not fit a 32-bit list, so such a mesh refuses
    // the lock and leaves `out` null.
    if (m_Index32) return false;
    return m_Indices->LockAll(out);
}
void CDspStdMesh::UnlockIndices() { m_Indices->Unlock(); }

// ---- CDspStaticMesh ----

namespace {

[[noreturn]] void ThrowUnusable(const char* what) { throw CBaseStreamException(2, what); }

// A short read counts as an error, so the loader never carries on with a partly filled buffer.
void ReadExactly(CBaseStreamInput& in, void* buffer, std::uint32_t length) {
    if (in.Read(buffer, length) != length) in.ThrowReadError();
}

}  // namespace

// Maps a stored format code to the list class with that layout. An unknown code gives null, which
// the static mesh loader turns into an exception; a new vertex class needs a case here before
// files can use it.
std::unique_ptr<CDspVertices> CDspStaticMesh::CreateVertexList(std::uint32_t formatCode, std::uint32_t count,
                                                               std::uint32_t usage) {
    switch (formatCode) {
    case 0x1: return std::make_unique<CDspSimpleVertices>(count, usage);
    case 0xC: return std::make_unique<CDspSkinnedVertices>(count, usage);
    case 0x801: return std::make_unique<CDspPosNrmVertices>(count, usage);
    case 0x3000: return std::make_unique<CDspTangentVertices>(count, usage);
    case 0x20801: return std::make_unique<CDspStdVertices>(count, usage);
    case 0x28001: return std::make_unique<CDspStdColoredVertices>(count, usage);
    case 0x8024001: return std::make_unique<CDspP3fN4sPsize1fT2fVertices>(count, usage);
    case 0x8028001: return std::make_unique<CDspP3fN4sCT2fVertices>(count, usage);
    case 0x20008002: return std::make_unique<CDspP4sCT2sVertices>(count, usage);
    case 0x20008801: return std::make_unique<CDspP3fN3fCT2sVertices>(count, usage);
    case 0x2800C001: return std::make_unique<CDspP3fN4sPsize1fCT2sVertices>(count, usage);
    default: return nullptr;
    }
}

// Reads the counts, the 16-bit indices, up to four vertex streams and the bounding box, in that
// order. Bad data throws, so no half-loaded mesh comes into being, and what was already created is
// released by its owners.
CDspStaticMesh::CDspStaticMesh(CBaseStreamInput& in) : CDspMesh(0, 0, 0, DSP_PRIM_TRIANGLELIST) {
    std::uint32_t vertexCount = 0, triangleCount = 0;
    in >> vertexCount >> triangleCount;
    // The check comes before the vector is sized, so a damaged count fails here and not in a huge
    // allocation. One triangle is three 2-byte indices, hence 6 bytes.
    BaseRequireBytes(in, triangleCount, 6);
    std::vector<std::uint16_t> indices(static_cast<std::size_t>(triangleCount) * 3);
    ReadExactly(in, indices.data(), triangleCount * 6);
    for (std::uint16_t& index : indices) {
        // little-endian on disk and in memory on every platform we build for
        if (index >= vertexCount) ThrowUnusable("Mesh index past the vertex count");
    }
    m_Indices = std::make_unique<CDspStdIndices>(triangleCount * 3, 2);
    void* locked = nullptr;
    // The data has already been read from the stream, so a failed lock skips only the copy and the
    // next field is still read from the right position.
    if (!indices.empty() && m_Indices->Lock(locked, 0, 0, false)) {
        std::memcpy(locked, indices.data(), indices.size() * 2);
        m_Indices->Unlock();
    }
    std::uint8_t streams = 0;
    in >> streams;
    // This limit must hold before the loop, which uses the stream number as an index into
    // m_Streams.
    if (streams > 4) ThrowUnusable("Mesh with more than 4 streams");
    for (std::uint32_t s = 0; s < streams; ++s) {
        std::uint32_t format = 0, stride = 0;
        in >> format >> stride;
        std::unique_ptr<CDspVertices> list = CreateVertexList(format, vertexCount, 2);
        if (!list) ThrowUnusable("Mesh stream of an unknown vertex format");
        // The stride test applies only to a list that has a buffer; without one the bytes are
        // still read, to keep the stream in step.
        if (stride != list->GetStride() && list->GetBuffer() >= 0) ThrowUnusable("Mesh stream stride differs");
        // The product is formed in 64 bits because two 32-bit factors can overflow: 0x10000000
        // vertices of 32 bytes would wrap to 0.
        const std::uint64_t bytes = static_cast<std::uint64_t>(vertexCount) * stride;
        BaseRequireBytes(in, bytes);
        if (bytes > 0xFFFFFFFFu) ThrowUnusable("Mesh stream too large");
        std::vector<std::uint8_t> data(static_cast<std::size_t>(bytes));
        ReadExactly(in, data.data(), static_cast<std::uint32_t>(bytes));
        if (!data.empty() && list->Lock(locked, 0, 0, false)) {
            // The copy is cut to the smaller of the stored data and the list's size, so it
            // overruns neither.
            std::memcpy(locked, data.data(), std::min<std::size_t>(data.size(), list->GetSize()));
            list->Unlock();
        }
        m_Streams[s] = std::move(list);
    }
    float box[6];
    // Six floats follow: the minimum corner's x, y and z, then the maximum corner's.
    for (float& f : box) in >> f;
    m_Box.min = {box[0], box[1], box[2]};
    m_Box.max = {box[3], box[4], box[5]};
    m_VertexCount = vertexCount;
    m_IndexCount = triangleCount * 3;
    m_StreamCount = streams;
}

CDspStaticMesh::~CDspStaticMesh() = default;

CDspVertices* CDspStaticMesh::GetVertices(std::uint32_t stream) {
    return stream < 4 ? m_Streams[stream].get() : nullptr;
}
CDspIndices* CDspStaticMesh::GetIndices() { return m_Indices.get(); }

// ---- CDspDynamicMesh ----

CDspDynamicMesh::CDspDynamicMesh(std::uint32_t vertexBytes, std::uint32_t indexBytes)
    : CDspMesh(0, 0, 1, DSP_PRIM_TRIANGLELIST), m_Vertices(std::make_unique<CDspDynamicVertices>(vertexBytes)) {
    // With indexBytes of 0 there is no index buffer, and SetIndices then falls back to a draw
    // without indices.
    if (indexBytes != 0) m_Indices = std::make_unique<CDspDynamicIndices16>(indexBytes);
}

CDspDynamicMesh::~CDspDynamicMesh() = default;

CDspVertices* CDspDynamicMesh::GetVertices(std::uint32_t) { return m_Vertices.get(); }

CDspIndices* CDspDynamicMesh::GetIndices() {
    return m_UseExternal ? m_ExternalIndices : m_Indices.get();
}

// Copies the vertices into newly allocated buffer space and records their layout, which
// GetDeclaration reads through GetFormat. On failure the earlier count and format stay as they
// were.
bool CDspDynamicMesh::SetVertices(const void* data, std::uint32_t count, std::uint32_t stride,
                                  std::uint32_t formatCode) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * stride;
    void* target = bytes <= 0xFFFFFFFFu ? m_Vertices->Allocate(static_cast<std::uint32_t>(bytes), m_DiscardNext) : nullptr;
    // The discard request covers a single allocation and is cleared even when that allocation
    // fails.
    m_DiscardNext = false;
    if (!target) return false;
    BaseDriverCopy(target, data, static_cast<std::uint32_t>(bytes));
    m_Vertices->Unlock();
    m_Vertices->SetFormat(formatCode, stride);
    m_VertexCount = count;
    return true;
}

bool CDspDynamicMesh::SetIndices(const std::uint16_t* data, std::uint32_t count) {
    if (data && count > 0 && m_Indices) {
        // The limit keeps count * 2 within 32 bits: 0x7FFFFFFF indices give 0xFFFFFFFE bytes, and
        // one more would wrap to 0.
        void* target = count <= 0x7FFFFFFFu ? m_Indices->Allocate(count * 2, m_DiscardNext) : nullptr;
        m_DiscardNext = false;
        if (!target) return false;
        BaseDriverCopy(target, data, count * 2);
        m_Indices->Unlock();
        m_IndexCount = count;
        m_UseExternal = false;
        return true;
    }
    // No usable indices is a valid case: the external pointer is cleared and selected, so
    // GetIndices returns null and no indices from an earlier call are drawn.
    m_ExternalIndices = nullptr;
    m_UseExternal = true;
    m_IndexCount = 0;
    return true;
}

namespace {

// Owns the one dynamic mesh; it is null before Create and after Destroy, so users must test for
// it.
std::unique_ptr<CDspDynamicMesh>& SharedMesh() {
    static std::unique_ptr<CDspDynamicMesh> mesh;
    return mesh;
}

class CDspDynamicMeshHook : public IDspDynamicMesh {
public:
    void Create(gpu::IDspDevice&, std::uint32_t vertexBytes, std::uint32_t indexBytes) override {
        // The new mesh is built before the assignment releases any earlier one, so pointers from
        // DspGetDynamicMesh do not survive a second Create.
        SharedMesh() = std::make_unique<CDspDynamicMesh>(vertexBytes, indexBytes);
    }
    void Destroy() override { SharedMesh().reset(); }
};

}  // namespace

CDspDynamicMesh* DspGetDynamicMesh() { return SharedMesh().get(); }

IDspDynamicMesh& DspDynamicMeshService() {
    static CDspDynamicMeshHook hook;
    return hook;
}

// ---- stream meshes ----

CDspStreamMeshBase::CDspStreamMeshBase(std::uint32_t stride, std::uint32_t formatCode)
    : m_Stride(stride), m_Format(formatCode) {
    // Starting dirty makes the first Render call Update. The Update here leaves the flag set, so
    // data is sent again for later draws, which matters because another mesh may have filled the
    // shared buffers meanwhile.
    m_Dirty = true;
}

// The lists belong to the shared mesh and hold this mesh's data only from its own Update until the
// next mesh writes there.
CDspVertices* CDspStreamMeshBase::GetVertices(std::uint32_t stream) {
    CDspDynamicMesh* shared = DspGetDynamicMesh();
    return shared ? shared->GetVertices(stream) : nullptr;
}

CDspIndices* CDspStreamMeshBase::GetIndices() {
    CDspDynamicMesh* shared = DspGetDynamicMesh();
    return shared ? shared->GetIndices() : nullptr;
}

bool CDspStreamMeshBase::Update() {
    // The counts are stored in this object because Render reads them from here, not from the
    // shared mesh.
    m_VertexCount = VertexDataCount();
    m_IndexCount = static_cast<std::uint32_t>(m_IndexData.size());
    m_StreamCount = 1;
    CDspDynamicMesh* shared = DspGetDynamicMesh();
    if (m_VertexCount == 0 || !shared) return false;
    // A ring that gives no space would leave the previous draw's data bound: skip the draw instead.
    if (!shared->SetVertices(VertexData(), m_VertexCount, m_Stride, m_Format)) return false;
    // An empty index list is passed as null, which switches the shared mesh to a plain draw and
    // drops the indices of whichever mesh used it before.
    if (!shared->SetIndices(m_IndexData.empty() ? nullptr : m_IndexData.data(), m_IndexCount)) return false;
    return true;
}
