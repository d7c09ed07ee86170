#pragma once

#include <cstdint>

#include "DspBufferList.h"
#include "DspGpuTypes.h"

class CDspView;
class IDspVertexDeclarationBuilder;

// Vertex layouts: a vertex format code is a mask of element bits. The element table fixes each element's size,
// declaration type and semantic and its place in the vertex: a vertex of code F holds the elements whose bits
// are in F, packed without gaps in table order (not bit order).
enum EDspVertexElement : std::uint32_t {
    DSP_VE_XY = 0x10,
    DSP_VE_XYSHORT = 0x2000000,
    DSP_VE_XYZ = 0x1,
    DSP_VE_XYZW = 0x4000000,
    DSP_VE_XYZWSHORT = 0x2,
    DSP_VE_BONEWEIGHT = 0x4,
    DSP_VE_BONEINDICES = 0x8,
    DSP_VE_NORMAL = 0x800,
    DSP_VE_NORMALSHORT = 0x8000000,
    DSP_VE_NORMALBYTE = 0x10000000,
    DSP_VE_PSIZE = 0x4000,
    DSP_VE_DIFFUSE = 0x8000,
    DSP_VE_SPECULAR = 0x10000,
    DSP_VE_TEX1 = 0x20000,
    DSP_VE_TEX1SHORT = 0x20000000,
    DSP_VE_TEX1SHORT4D = 0x40000000,
    DSP_VE_TEX2 = 0x40000,
    DSP_VE_TEX3 = 0x80000,
    DSP_VE_TEX4 = 0x100000,
    DSP_VE_TANGENT = 0x2000,
    DSP_VE_BINORMAL = 0x1000,
    DSP_VE_1SCALAR = 0x200000,
    DSP_VE_2SCALARS = 0x400000,
    DSP_VE_3SCALARS = 0x800000,
    DSP_VE_4SCALARS = 0x1000000,
};

struct SDspVertexElementInfo {
    std::uint32_t bit;  // 0xFFFFFFFF ends the table
    std::uint32_t size;
    gpu::DeclType type;
    gpu::DeclUsage usage;
    std::uint8_t usageIndex;
    const char* name;
};

// The 25 element rows in vertex order, then the end row.
const SDspVertexElementInfo* DspGetVertexElementTable();
// Sum of the sizes of the elements in the code (the minimum stride).
std::uint32_t DspGetVertexSize(std::uint32_t formatCode);

// A list of vertices in one buffer of the buffer manager (see CDspBufferList).
class CDspVertices : public CDspBufferList {
public:
    CDspVertices() : CDspBufferList(EKind::Vertices) {}

    virtual std::uint32_t GetFormat() const = 0;

    // Releases any buffer (unlocking it first), clears every field and creates count × stride bytes. → false and
    // an empty list (buffer -1, count 0) when the size is 0 or the buffer manager has no buffer for it.
    bool Create(std::uint32_t count, std::uint32_t stride, std::uint32_t formatCode, std::uint32_t usage);
    // Binds the list as stream `streamIndex` of the view, at the stream offset with the stride.
    void SetStream(CDspView& view, std::uint32_t streamIndex) const;

    std::uint32_t GetStride() const { return m_Stride; }
    std::uint32_t GetStreamOffset() const { return m_StreamOffset; }

    // The declaration of `streamCount` streams (at most 4): stream i has the layout codes[i] and contributes the
    // elements of wanted[i] that its layout holds, at their offsets in the layout. Created through the shader
    // manager; false when it has none, refuses, or the elements exceed a declaration's 30 slots.
    static bool BuildDeclaration(const std::uint32_t wanted[], const std::uint32_t codes[], std::uint32_t streamCount,
                                 std::int32_t& handle);

protected:
    std::uint32_t m_Stride = 0;
    std::uint32_t m_StreamOffset = 0;
};

// A fixed layout: constructed with (vertex count, usage flags).
template <std::uint32_t Format, std::uint32_t Stride>
class TDspFixedVertices : public CDspVertices {
public:
    static constexpr std::uint32_t kFormat = Format;
    static constexpr std::uint32_t kStride = Stride;
    TDspFixedVertices(std::uint32_t count, std::uint32_t usage) { Create(count, kStride, kFormat, usage); }
    std::uint32_t GetFormat() const override { return kFormat; }
};

class CDspStdVertices : public TDspFixedVertices<0x20801, 32> {
public:
    using TDspFixedVertices::TDspFixedVertices;
};
class CDspSimpleVertices : public TDspFixedVertices<0x1, 12> {
public:
    using TDspFixedVertices::TDspFixedVertices;
};
class CDspUVVertices : public TDspFixedVertices<0x20000, 8> {
public:
    using TDspFixedVertices::TDspFixedVertices;
};
class CDspTangentVertices : public TDspFixedVertices<0x3000, 24> {
public:
    using TDspFixedVertices::TDspFixedVertices;
};
class CDspSkinnedVertices : public TDspFixedVertices<0xC, 8> {
public:
    using TDspFixedVertices::TDspFixedVertices;
};
class CDspScreenVertices : public TDspFixedVertices<0x4028000, 28> {
public:
    using TDspFixedVertices::TDspFixedVertices;
};
class CDspColorVertices : public TDspFixedVertices<0x8000, 4> {
public:
    using TDspFixedVertices::TDspFixedVertices;
};
class CDspSingleScalarVertices : public TDspFixedVertices<0x200000, 4> {
public:
    using TDspFixedVertices::TDspFixedVertices;
};
class CDspStdColoredVertices : public TDspFixedVertices<0x28001, 24> {
public:
    using TDspFixedVertices::TDspFixedVertices;
};
class CDspPosNrmVertices : public TDspFixedVertices<0x801, 24> {
public:
    using TDspFixedVertices::TDspFixedVertices;
};
class CDspP3fN4sCT2fVertices : public TDspFixedVertices<0x8028001, 32> {
public:
    using TDspFixedVertices::TDspFixedVertices;
};
class CDspP3fN4sPsize1fT2fVertices : public TDspFixedVertices<0x8024001, 32> {
public:
    using TDspFixedVertices::TDspFixedVertices;
};
class CDspP3fN4sPsize1fCT2sVertices : public TDspFixedVertices<0x2800C001, 32> {
public:
    using TDspFixedVertices::TDspFixedVertices;
};
class CDspP3fN3fCT2sVertices : public TDspFixedVertices<0x20008801, 32> {
public:
    using TDspFixedVertices::TDspFixedVertices;
};
class CDspP4sCT2sVertices : public TDspFixedVertices<0x20008002, 16> {
public:
    using TDspFixedVertices::TDspFixedVertices;
};

// Geometry rewritten every frame: a byte-addressed ring (stride 1 until its user sets the layout it writes).
class CDspDynamicVertices : public CDspVertices {
public:
    explicit CDspDynamicVertices(std::uint32_t byteSize);
    std::uint32_t GetFormat() const override { return m_Format; }
    // The layout the next allocations hold.
    void SetFormat(std::uint32_t formatCode, std::uint32_t stride) {
        m_Format = formatCode;
        m_Stride = stride;
    }
    std::uint32_t GetFillPosition() const { return m_Fill; }

    // The next range of the ring (CDspBufferList::AllocateRing); the stream offset becomes its start.
    void* Allocate(std::uint32_t byteCount, bool forceDiscard) {
        return AllocateRing(byteCount, forceDiscard, m_StreamOffset);
    }

private:
    std::uint32_t m_Format = 0;
};

// The builder the display's declaration cache uses (the one installed by default).
IDspVertexDeclarationBuilder& DspDeclarationBuilder();
