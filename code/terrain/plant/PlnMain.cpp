/*
 * Collects the far billboards of trees into one locked vertex buffer per image and keeps what is
 * needed to draw them: textures, a shared index buffer, a declaration and shaders.
 * GetBillboardTexture must have loaded an image before AddBillboard accepts quads for it. Between
 * frames the batches stay locked and open for writing; PrepareBillboards closes them, enlarges
 * those that overflowed and starts them again from zero. Quads for a frame therefore have to be
 * added after that call.
 */
#include "PlnMain.h"

#include <cstring>

#include "BaseAssert.h"
#include "DspBaseMain.h"
#include "DspBaseTextures.h"
#include "DspDisplayServices.h"
#include "DspFormats.h"
#include "DspMaterialHandlerKit.h"

namespace {

CPlnMain* g_PlnMain = nullptr;
// Incremented before use, so the first manager gets 1 and 0 never belongs to one. A serial is
// needed because a new manager may be allocated at the address of a deleted one.
std::uint64_t g_PlnMainSerial = 0;

// No pass of the editor draws the billboards; the classes exist for the day one does.
const char* const kBillboardVertexBody = R"(
void VertexMain() {
    InitOutputs();
    vec4 Q = vec4(iPosition0.xyz, 1.0);
    gl_Position = vec4(dot(vc[3], Q), dot(vc[4], Q), dot(vc[5], Q), dot(vc[6], Q));
    vT0 = vec4(iTexCoord0.xy, 0.0, 0.0);
    vD0 = iColor0;
}
)";

const char* const kBillboardPixelBody = R"(
vec4 PixelMain() {
    return Tex(R_Billboard, vT0.xy) * vD0;
}
)";

}  // namespace

// A vertex class without named parameters still needs a map of one entry, the light count, here 0.
// In the pixel class below, the single 0 places Billboard instead.
const SDspShaderClass& PlnBillboardShaderClasses::VS_Billboards() {
    static const SDspShaderClass c =
        DspVertexClass(kBillboardVertexBody, {}, {{0, 0x101, {0}}, {0, 0x200, {0}}}, -1);
    return c;
}

const SDspShaderClass& PlnBillboardShaderClasses::PS_Billboards() {
    static const SDspShaderClass c = DspPixelClass(kBillboardPixelBody, {"Billboard"},
                                                   {{0, 0x101, {0}}, {0, 0x104, {0}}, {0, 0x200, {0}}});
    return c;
}

namespace {

class CShdVS_Billboards : public CDspTableVertexShader {
public:
    CShdVS_Billboards() : CDspTableVertexShader(PlnBillboardShaderClasses::VS_Billboards(), 0) {}
};

class CShdPS_Billboards : public CDspTablePixelShader {
public:
    CShdPS_Billboards() : CDspTablePixelShader(PlnBillboardShaderClasses::PS_Billboards(), 0) {}
};

}  // namespace

CPlnMain::CPlnMain() : m_Serial(++g_PlnMainSerial) {
    m_WhiteTexture =
        std::make_unique<CDspDynamicTexture>(64, 64, DSP_FMT_A8R8G8B8, true, false, DSP_TEXKIND_2D, false);
    SDspTextureLock lock;
    if (!m_WhiteTexture->Lock(lock)) {
        AssertFailed(".\\PlnMain", 24, "");
    } else {
        // Filled row by row because the pitch may be larger than the 256 bytes of pixels in a row.
        // All bytes 0xFF make opaque white.
        for (std::uint32_t row = 0; row < 64; ++row)
            std::memset(static_cast<std::uint8_t*>(lock.bits) + std::size_t(row) * lock.pitch, 0xFF, 64 * 4);
        m_WhiteTexture->Unlock();
    }
    // Without a display, or when the declaration is refused, m_Declaration is -1.
    if (CDspBaseMain* display = DspGetDisplay()) {
        const std::uint32_t codes[4] = {CPlnBillboardVertices::kFormat, 0, 0, 0};
        if (!display->GetVertexDeclaration(codes, codes, 1, m_Declaration)) m_Declaration = -1;
    }
    RebuildIndices();
    m_PixelShader = std::make_unique<CShdPS_Billboards>();
    m_VertexShader = std::make_unique<CShdVS_Billboards>();
    // Set last, so GetMain does not hand out a manager whose buffers and shaders are still being
    // made.
    g_PlnMain = this;
}

CPlnMain::~CPlnMain() {
    // A later manager may have taken over the global; it must not be cleared by the end of an
    // older one.
    if (g_PlnMain == this) g_PlnMain = nullptr;
    m_WhiteTexture.reset();
    m_Textures.clear();
    for (SPlnBillboardBatch& batch : m_Batches) {
        // OpenBatch leaves buffers locked between frames, so a batch is normally still locked here
        // and has to be closed before its buffer is destroyed.
        if (batch.vertices && batch.vertices->IsLocked()) batch.vertices->Unlock();
        batch.vertices.reset();
    }
    m_Indices.reset();
}

CPlnMain* CPlnMain::GetMain() {
    return g_PlnMain;
}

// Writes two triangles per quad for m_IndexCapacity quads; quad 2 gets 8, 9, 10 and 8, 10, 11.
// Every batch numbers its vertices from 0, so one buffer serves them all if it covers the largest.
// The 16-bit indices reach 16384 quads (4 * 16383 + 3 = 65535), which is the upper bound for the
// capacity.
void CPlnMain::RebuildIndices() {
    m_Indices.reset();
    m_Indices = std::make_unique<CDspStdIndices>(m_IndexCapacity * 6, 0);
    std::uint16_t* out = nullptr;
    if (!m_Indices->LockAll(out) || !out) return;
    for (std::uint32_t i = 0; i < m_IndexCapacity; ++i) {
        const std::uint16_t b = std::uint16_t(4 * i);
        const std::uint16_t quad[6] = {b, std::uint16_t(b + 1), std::uint16_t(b + 2),
                                       b, std::uint16_t(b + 2), std::uint16_t(b + 3)};
        std::memcpy(out + 6 * i, quad, sizeof quad);
    }
    m_Indices->Unlock();
}

CDspTexture* CPlnMain::GetBillboardTexture(const std::string& name) {
    for (const STexture& entry : m_Textures)
        if (entry.name == name) return entry.texture.get();
    auto texture = std::make_unique<CDspStdTexture>(name, 0.0f, 512);
    if (CDspBaseTextures* service = DspGetTextures()) {
        service->SetOwnSamplerStates(texture->GetHandle(), true);
        service->SetSamplerState(texture->GetHandle(), CDspBaseTextures::SAMPLER_FILTER, 0x603);
        service->SetSamplerState(texture->GetHandle(), CDspBaseTextures::SAMPLER_ADDRESS, 0x501);
    }
    // A handle of -1 means the image did not load. The entry is stored all the same, with a null
    // texture, so the search above finds the name next time and returns null without another
    // attempt.
    if (texture->GetHandle() == -1) texture.reset();
    CDspTexture* result = texture.get();
    m_Textures.push_back({std::move(texture), name});
    if (!result) return nullptr;

    SPlnBillboardBatch batch;
    batch.name = name;
    batch.texture = result;
    batch.capacity = kInitialCapacity;
    batch.vertices = std::make_unique<CPlnBillboardVertices>(batch.capacity * 4);
    OpenBatch(batch);
    m_Batches.push_back(std::move(batch));
    // An index, not a pointer, because m_Batches may reallocate as it grows. The batch's cursor
    // survives such a move, since the locked buffer is held through a unique_ptr.
    m_BatchIndex[name] = m_Batches.size() - 1;
    return result;
}

void CPlnMain::OpenBatch(SPlnBillboardBatch& batch) {
    void* data = nullptr;
    batch.cursor = batch.vertices->Lock(data, 0, 0, true) ? static_cast<std::uint8_t*>(data) : nullptr;
    batch.count = 0;
}

void CPlnMain::AddBillboard(const std::string& name, const CMatVector3& t,
                            const SPlnBillboardVertex quad[4]) {
    const auto found = m_BatchIndex.find(name);
    if (found == m_BatchIndex.end()) return;
    SPlnBillboardBatch& batch = m_Batches[found->second];
    if (!batch.cursor) return;
    // The quad that does not fit is lost for this frame and only leaves a mark: with a capacity of
    // 100 the 101st sets overflow, and the next PrepareBillboards makes room for 150.
    if (batch.count >= batch.capacity) {
        batch.overflow = 1;
        return;
    }
    auto* out = reinterpret_cast<SPlnBillboardVertex*>(batch.cursor);
    for (int k = 0; k < 4; ++k) {
        out[k].position[0] = quad[k].position[0] + t.x;
        out[k].position[1] = quad[k].position[1] + t.y;
        out[k].position[2] = quad[k].position[2] + t.z;
        out[k].color = quad[k].color;
        out[k].texCoord[0] = quad[k].texCoord[0];
        out[k].texCoord[1] = quad[k].texCoord[1];
    }
    batch.cursor += kQuadBytes;
    ++batch.count;
}

// Run this before the nodes' Update: their level of detail depends on the camera passed on here,
// and reopening a batch resets its count.
void CPlnMain::PrepareBillboards(const CMatVector3& cameraPosition) {
    SetCamera(cameraPosition);
    for (SPlnBillboardBatch& batch : m_Batches) {
        if (batch.vertices->IsLocked()) batch.vertices->Unlock();
        if (batch.overflow) {
            // Grows by half, once per call, however many quads were dropped: 100, 150, 225, 337. A
            // large jump in demand thus takes several frames to fit.
            batch.capacity += batch.capacity / 2;
            // The shared indices grow only when this batch exceeds all earlier ones; another batch
            // may already have raised the capacity far enough.
            if (batch.capacity > m_IndexCapacity) {
                m_IndexCapacity = batch.capacity;
                RebuildIndices();
            }
            batch.vertices = std::make_unique<CPlnBillboardVertices>(batch.capacity * 4);
            batch.overflow = 0;
        }
        OpenBatch(batch);
    }
}
