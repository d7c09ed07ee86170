/*
 * Builds the quads that emitters draw and fills them with repeatable random values, which the
 * vertex program turns into motion, size and colour. The constructor writes the indices,
 * FillRandom the vertices, and the shared instance gets both on first use. That instance is
 * reference-counted without a lock, so its users must stay on one thread.
 */
#include "PtlMesh.h"

#include <cmath>

#include "MatRandom.h"

namespace {

CPtlMesh* g_PtlSharedMesh = nullptr;
std::int32_t g_PtlSharedReferences = 0;

// Both tables list the corners in one order: top left, top right, bottom left, bottom right.
// Offsets of a half make the quad's side equal to the particle size.
constexpr float kPtlCornerUv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
constexpr float kPtlCornerOffset[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};

// (c, b, a) of three draws, normalised unless it is too short to divide by.
void PtlRandomDirection(CMatRandom& random, float out[3]) {
    const float a = random.GetSignedFloat();
    const float b = random.GetSignedFloat();
    const float c = random.GetSignedFloat();
    out[0] = c;
    out[1] = b;
    out[2] = a;
    const float length = std::sqrt(a * a + b * b + c * c);
    if (length > 1.1920929e-7f)
        for (int i = 0; i < 3; ++i) out[i] /= length;
}

}  // namespace

// Scales the largest byte to 255 and keeps the proportions, rounding down: (50, 100, 200, 0)
// becomes (63, 127, 255, 0). All zeros stay unchanged, which avoids dividing by 0.
void CPtlColor4::Normalize() {
    std::uint32_t m = 0;
    for (const std::uint8_t b : bytes) m = b > m ? b : m;
    if (m == 0) return;
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(std::uint32_t(b) * 255u / m);
}

CPtlColor4 CPtlColor4::FromDraws(const std::int32_t draws[4]) {
    CPtlColor4 c;
    // Rotates the draws by one, so the first draw lands in the last byte. That byte also counts
    // towards the maximum in Normalize.
    for (int i = 0; i < 4; ++i) c.bytes[i] = static_cast<std::uint8_t>(draws[(i + 1) % 4]);
    c.Normalize();
    return c;
}

CPtlMesh::CPtlMesh(std::uint32_t count)
    : CDspMesh(4 * count, 6 * count, 1, DSP_PRIM_TRIANGLELIST),
      m_ParticleCount(count),
      m_Vertices(std::make_unique<CPtlVertices>(4 * count)),
      m_Indices(std::make_unique<CDspStdIndices>(6 * count, 0)) {
    CGeoAABox box;
    box.min = box.max = CMatVector3(-1.0f, -1.0f, -1.0f);
    SetBox(box);
    std::uint16_t* indices = nullptr;
    if (!m_Indices->LockAll(indices) || !indices) return;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Indices are 16 bits wide, so a mesh can address at most 16384 particles (4 × 16384 =
        // 65536 vertices).
        const auto b = static_cast<std::uint16_t>(4 * i);
        // Two triangles with the same winding, sharing the diagonal; particle 1 gets 4, 5, 6 and
        // 5, 7, 6.
        const std::uint16_t quad[6] = {b, static_cast<std::uint16_t>(b + 1), static_cast<std::uint16_t>(b + 2),
                                       static_cast<std::uint16_t>(b + 1), static_cast<std::uint16_t>(b + 3),
                                       static_cast<std::uint16_t>(b + 2)};
        for (int k = 0; k < 6; ++k) indices[6 * i + k] = quad[k];
    }
    m_Indices->Unlock();
    m_Indices->Optimize(4 * count);
}

CPtlMesh::~CPtlMesh() = default;

CDspVertices* CPtlMesh::GetVertices(std::uint32_t) { return m_Vertices.get(); }
CDspIndices* CPtlMesh::GetIndices() { return m_Indices.get(); }

void CPtlMesh::FillRandom() {
    SPtlVertex* vertices = nullptr;
    if (!m_Vertices->LockAll(vertices) || !vertices) return;
    // The fixed seed gives every fill the same values, so the order and number of draws below are
    // part of the look: one extra draw changes all that follow.
    CMatRandom random(kSeed, kMultiplier);
    for (std::uint32_t p = 0; p < m_ParticleCount; ++p) {
        float a[3], b[3];
        PtlRandomDirection(random, a);
        PtlRandomDirection(random, b);
        const float selector = random.GetSignedFloat() + 0.5f;
        const float spread = 2.0f * random.GetSignedFloat();
        const float phase = random.GetSignedFloat();
        CPtlColor4 colors[4];
        for (CPtlColor4& color : colors) {
            std::int32_t draws[4];
            for (std::int32_t& d : draws) d = random.NextInt(0, 255);
            color = CPtlColor4::FromDraws(draws);
        }
        // The four corners must share directions, phase, spread and selector, or the quad would
        // tear apart; colour differs per corner.
        for (int corner = 0; corner < 4; ++corner) {
            SPtlVertex& v = vertices[4 * p + corner];
            for (int i = 0; i < 3; ++i) {
                v.directionA[i] = a[i];
                v.directionB[i] = b[i];
            }
            for (int i = 0; i < 4; ++i) v.color[i] = colors[corner].bytes[i];
            v.corner[0] = kPtlCornerUv[corner][0];
            v.corner[1] = kPtlCornerUv[corner][1];
            v.offset[0] = kPtlCornerOffset[corner][0];
            v.offset[1] = kPtlCornerOffset[corner][1];
            v.phase = phase;
            v.spread = spread;
            v.selector = selector;
        }
    }
    m_Vertices->Unlock();
}

// Each call needs one matching ReleaseSharedInstance.
CPtlMesh* CPtlMesh::GetSharedInstance() {
    if (g_PtlSharedReferences > 0) {
        ++g_PtlSharedReferences;
        return g_PtlSharedMesh;
    }
    g_PtlSharedMesh = new CPtlMesh(kSharedParticles);
    g_PtlSharedMesh->FillRandom();
    g_PtlSharedReferences = 1;
    return g_PtlSharedMesh;
}

void CPtlMesh::ReleaseSharedInstance() {
    // A surplus release is ignored. The last valid one deletes the mesh, so no emitter may still
    // be using its pointer then.
    if (g_PtlSharedReferences <= 0) return;
    if (--g_PtlSharedReferences == 0) {
        delete g_PtlSharedMesh;
        g_PtlSharedMesh = nullptr;
    }
}

std::int32_t CPtlMesh::GetSharedReferenceCount() { return g_PtlSharedReferences; }
