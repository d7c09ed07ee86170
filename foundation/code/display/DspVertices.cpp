/*
 * Describes vertex formats and turns them into declarations and buffers. A format code is a set of
 * element bits; the table gives each element's size, type and usage, and both the size calculation
 * and the declaration builder walk it in order. The builder object passes requests on to
 * CDspVertices, which has the shader manager create the declaration.
 */
#include "DspVertices.h"

#include <vector>

#include "DspDisplayServices.h"
#include "DspShaderManager.h"
#include "DspView.h"

namespace {

using gpu::DeclType;
using gpu::DeclUsage;

// The row order is the memory order of the elements within a vertex, because offsets are summed
// along it. Moving a row changes the layout of existing vertex data. The last row, with all bits
// set, ends the loops.
const SDspVertexElementInfo kElements[] = {
    {DSP_VE_XY, 8, DeclType::Float2, DeclUsage::Position, 0, "XY"},
    {DSP_VE_XYSHORT, 4, DeclType::Short2, DeclUsage::Position, 0, "XYShort"},
    {DSP_VE_XYZ, 12, DeclType::Float3, DeclUsage::Position, 0, "XYZ"},
    {DSP_VE_XYZW, 16, DeclType::Float4, DeclUsage::Position, 0, "XYZW"},
    {DSP_VE_XYZWSHORT, 8, DeclType::Short4, DeclUsage::Position, 0, "XYZWShort"},
    {DSP_VE_BONEWEIGHT, 4, DeclType::D3DColor, DeclUsage::BlendWeight, 0, "BoneWeight"},
    {DSP_VE_BONEINDICES, 4, DeclType::D3DColor, DeclUsage::BlendIndices, 0, "BoneIndices"},
    {DSP_VE_NORMAL, 12, DeclType::Float3, DeclUsage::Normal, 0, "Normal"},
    {DSP_VE_NORMALSHORT, 8, DeclType::Short4, DeclUsage::Normal, 0, "NormalShort"},
    {DSP_VE_NORMALBYTE, 4, DeclType::UByte4N, DeclUsage::Normal, 0, "NormalByte"},
    {DSP_VE_PSIZE, 4, DeclType::Float1, DeclUsage::PSize, 0, "PSize"},
    {DSP_VE_DIFFUSE, 4, DeclType::D3DColor, DeclUsage::Color, 0, "Diffuse"},
    {DSP_VE_SPECULAR, 4, DeclType::D3DColor, DeclUsage::Color, 1, "Specular"},
    {DSP_VE_TEX1, 8, DeclType::Float2, DeclUsage::TexCoord, 0, "Tex1"},
    {DSP_VE_TEX1SHORT, 4, DeclType::Short2, DeclUsage::TexCoord, 0, "Tex1Short"},
    {DSP_VE_TEX1SHORT4D, 8, DeclType::Short4, DeclUsage::TexCoord, 0, "Tex1Short 4D"},
    {DSP_VE_TEX2, 8, DeclType::Float2, DeclUsage::TexCoord, 1, "Tex2"},
    {DSP_VE_TEX3, 8, DeclType::Float2, DeclUsage::TexCoord, 2, "Tex3"},
    {DSP_VE_TEX4, 8, DeclType::Float2, DeclUsage::TexCoord, 3, "Tex4"},
    {DSP_VE_TANGENT, 12, DeclType::Float3, DeclUsage::Tangent, 0, "Tangent"},
    {DSP_VE_BINORMAL, 12, DeclType::Float3, DeclUsage::Binormal, 0, "Binormal"},
    {DSP_VE_1SCALAR, 4, DeclType::Float1, DeclUsage::TexCoord, 4, "1Scalar"},
    {DSP_VE_2SCALARS, 8, DeclType::Float2, DeclUsage::TexCoord, 5, "2Scalars"},
    {DSP_VE_3SCALARS, 12, DeclType::Float3, DeclUsage::TexCoord, 6, "3Scalars"},
    {DSP_VE_4SCALARS, 16, DeclType::Float4, DeclUsage::TexCoord, 7, "4Scalars"},
    {0xFFFFFFFFu, 0, DeclType::Unused, DeclUsage::Position, 0, ""},
};

constexpr std::uint32_t kDeclarationSlots = 30;  // including the end element

// The device is not needed here, because the declaration is created through the shader manager.
class CDspDeclarationBuilder : public IDspVertexDeclarationBuilder {
public:
    bool BuildDeclaration(gpu::IDspDevice&, const std::uint32_t masks[4], const std::uint32_t codes[4],
                          std::uint32_t streamCount, std::int32_t& handle) override {
        return CDspVertices::BuildDeclaration(masks, codes, streamCount, handle);
    }
};

}  // namespace

const SDspVertexElementInfo* DspGetVertexElementTable() { return kElements; }

// Unknown bits add nothing. A code that matches only the XYZ, Normal and Diffuse rows gives 12 +
// 12 + 4 = 28 bytes.
std::uint32_t DspGetVertexSize(std::uint32_t formatCode) {
    std::uint32_t size = 0;
    for (const SDspVertexElementInfo* e = kElements; e->bit != 0xFFFFFFFFu; ++e)
        if ((formatCode & e->bit) == e->bit) size += e->size;
    return size;
}

IDspVertexDeclarationBuilder& DspDeclarationBuilder() {
    static CDspDeclarationBuilder builder;
    return builder;
}

bool CDspVertices::BuildDeclaration(const std::uint32_t wanted[], const std::uint32_t codes[],
                                    std::uint32_t streamCount, std::int32_t& handle) {
    CDspShaderManager* manager = CDspShaderManager::GetInstance();
    // Four is also the length of the arrays the builder interface passes in.
    if (!manager || streamCount > 4) return false;
    std::vector<gpu::VertexElement> elements;
    for (std::uint32_t i = 0; i < streamCount; ++i) {
        // Offsets restart at 0, since they count from the start of a vertex in their own stream.
        std::uint16_t offset = 0;
        for (const SDspVertexElementInfo* e = kElements; e->bit != 0xFFFFFFFFu; ++e) {
            if ((codes[i] & e->bit) != e->bit) continue;
            if ((wanted[i] & e->bit) == e->bit)
                elements.push_back(gpu::VertexElement{static_cast<std::uint16_t>(i), offset, e->type, 0, e->usage,
                                                      e->usageIndex});
            // An element that is present but not wanted still takes up space. With XYZ, Normal and
            // Tex1 in the stream and Normal unwanted, Tex1 must be at 24, not 12.
            offset = static_cast<std::uint16_t>(offset + e->size);
        }
    }
    // The end element takes one slot, so at most 29 real elements fit.
    if (elements.size() + 1 > kDeclarationSlots) return false;
    elements.push_back(CDspShaderManager::kEndElement);
    return manager->CreateVertexDeclaration(elements, handle);
}

bool CDspVertices::Create(std::uint32_t count, std::uint32_t stride, std::uint32_t formatCode, std::uint32_t usage) {
    Release();
    // Cleared first, so that a failed creation does not keep the old stride; it is set again only
    // once a buffer exists, -1 meaning none.
    m_Stride = m_StreamOffset = 0;
    const bool ok = CreateBuffer(count, stride, formatCode, usage);
    if (m_Buffer != -1) m_Stride = stride;
    return ok;
}

void CDspVertices::SetStream(CDspView& view, std::uint32_t streamIndex) const {
    view.SetStreamSource(streamIndex, m_Buffer, m_StreamOffset, m_Stride);
}

// A stride of 1 makes the count a size in bytes, and format code 0 ties the buffer to no vertex
// layout.
CDspDynamicVertices::CDspDynamicVertices(std::uint32_t byteSize) { Create(byteSize, 1, 0, DSP_USAGE_DYNAMICLIST); }
