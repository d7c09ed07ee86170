#include "SkSkeletonInstance.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <immintrin.h>

#include "DbgLogger.h"
#include "SkSkeleton.h"
#include "SkSkinInfo.h"

namespace {
const CSkSkeleton& NoJoints() {
    static const CSkSkeleton skeleton;
    return skeleton;
}

CMatMatrix44 Identity() {
    CMatMatrix44 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = r == c ? 1.0f : 0.0f;
    return m;
}

float SampleRow(CSkSampler& sampler, SSkPoseElement* out, float time) { return sampler.Sample(out, time); }

// The parent joint j composes with: a parent that is not an earlier joint has no world matrix yet when the
// joint is composed, and makes it a root (−1).
inline int32_t ComposingParent(const CMatMatrix44& joint, uint32_t j) {
    const int32_t p = CSkSkeleton::GetParent(joint);
    return p < -1 || p >= int32_t(j) ? -1 : p;
}

}  // namespace

struct SSkPlainRoutines {
    static void Animate(CSkSkeletonInstance& instance) { instance.AnimatePlain(); }
    static void BuildMatrices(CSkSkeletonInstance& instance) { instance.BuildMatricesPlain(); }
};

uint32_t SkSkinPositionsScalar(float* out, const float* source, uint32_t count, const void* skinRecords,
                               const CMatMatrix44* skin, uint32_t jointCount) {
    const auto* records = static_cast<const CSkSkinInfo::SRecord*>(skinRecords);
    uint32_t dropped = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Whole four-column rows, term by term over a row: the compiler's vectoriser then takes a row in one
        // operation, each column still summed alone and in the order of three columns written out.
        float m[4][4] = {};
        for (int k = 0; k < 4; ++k) {
            const float w = records[i].weights[k];
            // w == 0 (either sign) tested on the bits: one integer test instead of a float compare.
            if ((std::bit_cast<uint32_t>(w) & 0x7FFFFFFFu) == 0) continue;
            const uint32_t joint = records[i].joints[k];
            if (joint >= jointCount) {
                ++dropped;
                continue;
            }
            const float(&s)[4][4] = skin[joint].m;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) m[r][c] += w * s[r][c];
        }
        const float* p = source + 4 * size_t(i);
        // x·B0c + y·B1c + z·B2c + B3c.
        float v[4];
        for (int c = 0; c < 4; ++c) v[c] = p[0] * m[0][c];
        for (int c = 0; c < 4; ++c) v[c] += p[1] * m[1][c];
        for (int c = 0; c < 4; ++c) v[c] += p[2] * m[2][c];
        for (int c = 0; c < 4; ++c) v[c] += m[3][c];
        // Four floats but at the last vertex (the next vertex overwrites the fourth): a fourth column in use
        // keeps the rows four wide for the vectoriser.
        std::memcpy(out + 3 * size_t(i), v, (i + 1 < count ? 4 : 3) * sizeof(float));
    }
    return dropped;
}

namespace {
// x·row0 + y·row1 + z·row2 + row3 of the weighted sum of the record's joint matrices (all four columns).
inline __m128 SkinOneVertex(const float* p, const CSkSkinInfo::SRecord& record, const CMatMatrix44* skin,
                            uint32_t jointCount, uint32_t& dropped) {
    __m128 rows[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    auto blend = [&](int k) {
        const __m128 w = _mm_set1_ps(record.weights[k]);
        const float(&m)[4][4] = skin[record.joints[k]].m;
        for (int r = 0; r < 4; ++r) rows[r] = _mm_add_ps(rows[r], _mm_mul_ps(w, _mm_loadu_ps(m[r])));
    };
    const uint32_t* joints = record.joints;
    if ((joints[0] < jointCount) & (joints[1] < jointCount) & (joints[2] < jointCount) & (joints[3] < jointCount)) {
        // The usual record: four influences in a row, without a branch between them.
        blend(0);
        blend(1);
        blend(2);
        blend(3);
    } else {
        for (int k = 0; k < 4; ++k) {
            if (joints[k] < jointCount)
                blend(k);
            else
                dropped += record.weights[k] != 0.0f;
        }
    }
    __m128 v = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(p[0]), rows[0]), rows[3]);
    v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(p[1]), rows[1]));
    return _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(p[2]), rows[2]));
}
}  // namespace

namespace {
// Four vertices fill three whole 16-byte blocks of the three-float output; block must be 16-byte aligned.
inline void StreamFourPositions(float* block, __m128 a, __m128 b, __m128 c, __m128 d) {
    const __m128 az_bx = _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 2, 2));
    const __m128 cz_dx = _mm_shuffle_ps(c, d, _MM_SHUFFLE(0, 0, 2, 2));
    _mm_stream_ps(block, _mm_shuffle_ps(a, az_bx, _MM_SHUFFLE(2, 0, 1, 0)));
    _mm_stream_ps(block + 4, _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 0, 2, 1)));
    _mm_stream_ps(block + 8, _mm_shuffle_ps(cz_dx, d, _MM_SHUFFLE(2, 1, 2, 0)));
}

inline void StorePosition(float* out, __m128 v) {
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    std::memcpy(out, f, 3 * sizeof(float));
}

// Two rows of a joint matrix share a 256-bit register (rows 0 and 1, rows 2 and 3); each lane takes the same
// products and sums in the same order as the 128-bit routine, so both give the same bits.
__attribute__((target("avx2"))) inline void BlendInfluenceAvx2(__m256& rows01, __m256& rows23, const float* weight,
                                                                const CMatMatrix44& m) {
    const __m256 w = _mm256_broadcast_ss(weight);
    rows01 = _mm256_add_ps(rows01, _mm256_mul_ps(w, _mm256_loadu_ps(m.m[0])));
    rows23 = _mm256_add_ps(rows23, _mm256_mul_ps(w, _mm256_loadu_ps(m.m[2])));
}

// limit: jointCount with the sign bit flipped, so that a signed compare orders the joints as unsigned.
__attribute__((target("avx2"))) inline __m128 SkinOneVertexAvx2(const float* p, const CSkSkinInfo::SRecord& record,
                                                                 const CMatMatrix44* skin, uint32_t jointCount,
                                                                 __m128i limit, uint32_t& dropped) {
    __m256 rows01 = _mm256_setzero_ps(), rows23 = _mm256_setzero_ps();
    const __m128i sign = _mm_set1_epi32(INT32_MIN);
    const __m128i joints = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(record.joints)), sign);
    if (_mm_testc_si128(_mm_cmpgt_epi32(limit, joints), _mm_set1_epi32(-1))) {
        for (int k = 0; k < 4; ++k) BlendInfluenceAvx2(rows01, rows23, &record.weights[k], skin[record.joints[k]]);
    } else {
        for (int k = 0; k < 4; ++k) {
            if (record.joints[k] < jointCount)
                BlendInfluenceAvx2(rows01, rows23, &record.weights[k], skin[record.joints[k]]);
            else
                dropped += record.weights[k] != 0.0f;
        }
    }
    const __m128 row3 = _mm256_extractf128_ps(rows23, 1);
    __m128 v = _mm_add_ps(_mm_mul_ps(_mm_broadcast_ss(p), _mm256_castps256_ps128(rows01)), row3);
    v = _mm_add_ps(v, _mm_mul_ps(_mm_broadcast_ss(p + 1), _mm256_extractf128_ps(rows01, 1)));
    return _mm_add_ps(v, _mm_mul_ps(_mm_broadcast_ss(p + 2), _mm256_castps256_ps128(rows23)));
}

// The loop of both vectorised forms: vertex(p, record, dropped) skins one vertex (lanes 0-2). Four vertices at a
// time go out with stores that bypass the cache where out is 16-byte aligned, the others one by one.
template <class Vertex>
[[gnu::always_inline]] inline uint32_t SkinEveryPosition(float* out, const float* source, uint32_t count,
                                                         const CSkSkinInfo::SRecord* records, const Vertex& vertex) {
    uint32_t dropped = 0;
    uint32_t i = 0;
    if ((reinterpret_cast<uintptr_t>(out) & 15u) == 0) {
        for (; i + 4 <= count; i += 4) {
            const __m128 a = vertex(source + 4 * size_t(i), records[i], dropped);
            const __m128 b = vertex(source + 4 * size_t(i + 1), records[i + 1], dropped);
            const __m128 c = vertex(source + 4 * size_t(i + 2), records[i + 2], dropped);
            const __m128 d = vertex(source + 4 * size_t(i + 3), records[i + 3], dropped);
            StreamFourPositions(out + 3 * size_t(i), a, b, c, d);
        }
        _mm_sfence();
    }
    for (; i < count; ++i) StorePosition(out + 3 * size_t(i), vertex(source + 4 * size_t(i), records[i], dropped));
    return dropped;
}

struct SSkinVertexSse2 {
    const CMatMatrix44* skin;
    uint32_t jointCount;
    __m128 operator()(const float* p, const CSkSkinInfo::SRecord& record, uint32_t& dropped) const {
        return SkinOneVertex(p, record, skin, jointCount, dropped);
    }
};

struct SSkinVertexAvx2 {
    const CMatMatrix44* skin;
    uint32_t jointCount;
    __m128i limit;
    __attribute__((target("avx2"))) __m128 operator()(const float* p, const CSkSkinInfo::SRecord& record,
                                                      uint32_t& dropped) const {
        return SkinOneVertexAvx2(p, record, skin, jointCount, limit, dropped);
    }
};
}  // namespace

uint32_t SkSkinPositionsSse2(float* out, const float* source, uint32_t count, const void* skinRecords,
                             const CMatMatrix44* skin, uint32_t jointCount) {
    return SkinEveryPosition(out, source, count, static_cast<const CSkSkinInfo::SRecord*>(skinRecords),
                             SSkinVertexSse2{skin, jointCount});
}

__attribute__((target("avx2"))) uint32_t SkSkinPositionsAvx2(float* out, const float* source, uint32_t count,
                                                              const void* skinRecords, const CMatMatrix44* skin,
                                                              uint32_t jointCount) {
    const SSkinVertexAvx2 vertex{skin, jointCount, _mm_set1_epi32(int32_t(jointCount ^ 0x80000000u))};
    return SkinEveryPosition(out, source, count, static_cast<const CSkSkinInfo::SRecord*>(skinRecords), vertex);
}

uint32_t SkSkinPositionsVectorised(float* out, const float* source, uint32_t count, const void* skinRecords,
                                   const CMatMatrix44* skin, uint32_t jointCount) {
    static const auto routine = SkCpuHasAvx2() ? &SkSkinPositionsAvx2 : &SkSkinPositionsSse2;
    return routine(out, source, count, skinRecords, skin, jointCount);
}

bool SkCpuHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

CDriverTableTemplate<SSkDriverTable>& SkDriverTable() {
    static const SSkDriverTable kScalar{SampleRow, SSkPlainRoutines::Animate, SSkPlainRoutines::BuildMatrices,
                                        SkSkinPositionsScalar};
    static const SSkDriverTable kVectorised{SampleRow, SSkPlainRoutines::Animate, SSkPlainRoutines::BuildMatrices,
                                            SkSkinPositionsVectorised};
    static const SSkDriverTable kRows[3] = {kScalar, kVectorised, kScalar};
    static CDriverTableTemplate<SSkDriverTable> table(kRows);
    return table;
}

bool SkIsUnset(const SSkPoseElement& translation) {
    return (std::bit_cast<uint32_t>(translation.v[0]) & 0x7F800000u) == 0x7F800000u;
}

namespace {
template <int c>
inline __m128 Splat(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(c, c, c, c));
}

// Lanes 0-2 of a matrix row: column 3 of joint matrices holds integers, which as floats are denormals or NaNs,
// and must not enter a product.
inline __m128 Xyz() { return _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)); }

// The rotations of four quaternions (x, y, z, w), each normalised first, as rows 0-2 of a rotation matrix
// (lanes 0-2; lane 3 is 0). The zero quaternion (a joint animated without a rotation track) gives no turn
// rather than NaNs. Each lane follows the scalar formula operation by operation.
void QuaternionRotations(const __m128 (&q)[4], __m128 (&rows)[4][3]) {
    __m128 X = q[0], Y = q[1], Z = q[2], W = q[3];
    _MM_TRANSPOSE4_PS(X, Y, Z, W);
    const __m128 length = _mm_sqrt_ps(
        _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(X, X), _mm_mul_ps(Y, Y)), _mm_mul_ps(Z, Z)), _mm_mul_ps(W, W)));
    const __m128 turns = _mm_cmpgt_ps(length, _mm_setzero_ps());
    const __m128 s = _mm_div_ps(_mm_set1_ps(1.0f), length);
    const __m128 x = _mm_mul_ps(X, s), y = _mm_mul_ps(Y, s), z = _mm_mul_ps(Z, s), w = _mm_mul_ps(W, s);
    const __m128 xx = _mm_mul_ps(x, x), yy = _mm_mul_ps(y, y), zz = _mm_mul_ps(z, z), ww = _mm_mul_ps(w, w);
    const __m128 n = _mm_add_ps(_mm_add_ps(_mm_add_ps(xx, yy), zz), ww);
    const __m128 two = _mm_set1_ps(2.0f), one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    const __m128 xy = _mm_mul_ps(x, y), zw = _mm_mul_ps(z, w), xz = _mm_mul_ps(x, z), yw = _mm_mul_ps(y, w);
    const __m128 yz = _mm_mul_ps(y, z), xw = _mm_mul_ps(x, w);
    auto pick = [&turns](__m128 value, __m128 identity) {
        return _mm_or_ps(_mm_and_ps(turns, value), _mm_andnot_ps(turns, identity));
    };
    __m128 m[3][4] = {
        {pick(_mm_sub_ps(n, _mm_mul_ps(two, _mm_add_ps(yy, zz))), one),
         pick(_mm_mul_ps(two, _mm_sub_ps(xy, zw)), zero), pick(_mm_mul_ps(two, _mm_add_ps(xz, yw)), zero), zero},
        {pick(_mm_mul_ps(two, _mm_add_ps(xy, zw)), zero), pick(_mm_sub_ps(n, _mm_mul_ps(two, _mm_add_ps(xx, zz))), one),
         pick(_mm_mul_ps(two, _mm_sub_ps(yz, xw)), zero), zero},
        {pick(_mm_mul_ps(two, _mm_sub_ps(xz, yw)), zero), pick(_mm_mul_ps(two, _mm_add_ps(yz, xw)), zero),
         pick(_mm_sub_ps(n, _mm_mul_ps(two, _mm_add_ps(xx, yy))), one), zero}};
    for (int r = 0; r < 3; ++r) {
        _MM_TRANSPOSE4_PS(m[r][0], m[r][1], m[r][2], m[r][3]);
        for (int k = 0; k < 4; ++k) rows[k][r] = m[r][k];
    }
}

// Row r of a then b (see SkMatrixMultiply) from row r of a (lanes 0-2 used) and b's rows with lane 3 cleared:
// each lane sums its products in the order of the plain formula, so the result is the same to the bit.
// Rows 0-2 add 0 as the plain formula does (it turns a −0 into +0).
inline __m128 ProductRow(__m128 a, const __m128 (&b)[4], bool translation) {
    __m128 row = _mm_add_ps(_mm_mul_ps(Splat<0>(a), b[0]), _mm_mul_ps(Splat<1>(a), b[1]));
    row = _mm_add_ps(row, _mm_mul_ps(Splat<2>(a), b[2]));
    return _mm_and_ps(_mm_add_ps(row, translation ? b[3] : _mm_setzero_ps()), Xyz());
}

// The product's rows into out (column 3 as in the identity); b's rows already have lane 3 cleared.
inline void StoreProduct(float (&out)[4][4], const __m128 (&a)[4], const __m128 (&b)[4], __m128 (&rows)[4]) {
    for (int r = 0; r < 4; ++r) rows[r] = ProductRow(a[r], b, r == 3);
    for (int r = 0; r < 3; ++r) _mm_storeu_ps(out[r], rows[r]);
    _mm_storeu_ps(out[3], _mm_or_ps(rows[3], _mm_set_ps(1.0f, 0.0f, 0.0f, 0.0f)));
}

inline void LoadRows(const float (&m)[4][4], __m128 (&rows)[4]) {
    for (int r = 0; r < 4; ++r) rows[r] = _mm_and_ps(_mm_loadu_ps(m[r]), Xyz());
}
}  // namespace

CMatMatrix44 SkMatrixFromQuaternion(const float q[4]) {
    const __m128 quaternions[4] = {_mm_loadu_ps(q), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    __m128 rows[4][3];
    QuaternionRotations(quaternions, rows);
    CMatMatrix44 m;
    for (int r = 0; r < 3; ++r) _mm_storeu_ps(m.m[r], rows[0][r]);
    return m;
}

CMatMatrix44 SkMatrixMultiply(const CMatMatrix44& a, const CMatMatrix44& b) {
    __m128 ra[4], rb[4], rows[4];
    for (int r = 0; r < 4; ++r) ra[r] = _mm_loadu_ps(a.m[r]);
    LoadRows(b.m, rb);
    CMatMatrix44 out;
    StoreProduct(out.m, ra, rb, rows);
    return out;
}

CSkEvalStack& CSkEvalStack::Get() {
    static CSkEvalStack stack;
    return stack;
}

void CSkEvalStack::Begin() {
    m_Top = -1;
    m_Overflowed = false;
}

CSkPoseBuffer* CSkEvalStack::Next(uint32_t elementCount, bool clear) {
    if (m_Top + 1 >= kDepth) {
        m_Overflowed = true;
        return nullptr;
    }
    CSkPoseBuffer& e = m_Entries[++m_Top];
    if (!clear) {
        e.elements.resize(elementCount);
        return &e;
    }
    e.elements.assign(elementCount, SSkPoseElement{});
    for (uint32_t j = 0; 2 * j < elementCount; ++j) e.elements[2 * j].v[0] = std::bit_cast<float>(CSkPoseBuffer::kUnset);
    return &e;
}

bool CSkEvalStack::PushSample(CSkSampler& sampler, float time) {
    CSkPoseBuffer* e = Next(sampler.GetOutputElementCount(), !sampler.WritesEveryElement());
    if (!e) return false;
    e->weight = SkDriverTable().Get().Sample(sampler, e->elements.data(), time);
    e->first = sampler.GetFirstElement();
    e->span = sampler.GetElementSpan();
    return true;
}

bool CSkEvalStack::PushPoseMix(CSkPoseMixer& mixer, float time) {
    CSkPoseBuffer* e = Next(mixer.GetElementCount(), true);
    if (!e) return false;
    e->weight = mixer.Evaluate(e->elements.data(), time);
    if (mixer.WasEmpty()) {
        --m_Top;
        return false;
    }
    e->first = mixer.GetFirstElement();
    e->span = mixer.GetElementSpan();
    return true;
}

void CSkEvalStack::Pop() {
    if (m_Top >= 0) --m_Top;
}

void CSkEvalStack::Blend(float parameter) {
    if (m_Top < 1) return;
    CSkPoseBuffer& R = m_Entries[m_Top];
    CSkPoseBuffer& L = m_Entries[m_Top - 1];
    const float f = parameter * R.weight;
    const uint32_t size = uint32_t(std::min(L.elements.size(), R.elements.size()));
    const uint32_t rEnd = std::min(R.first + R.span, size);
    // Whole joints: an overlap starting at a rotation would otherwise pair neighbouring joints' elements.
    uint32_t start = std::max(L.first, R.first) & ~1u;
    uint32_t end = std::min(L.first + L.span, R.first + R.span);
    end = std::min(end + (end & 1u), size & ~1u);
    const __m128 keep = _mm_set1_ps(1.0f - f), take = _mm_set1_ps(f);
    for (uint32_t e = start; e + 1 < end; e += 2) {
        SSkPoseElement& lt = L.elements[e];
        SSkPoseElement& lr = L.elements[e + 1];
        const SSkPoseElement& rt = R.elements[e];
        const SSkPoseElement& rr = R.elements[e + 1];
        if (SkIsUnset(rt)) continue;
        if (SkIsUnset(lt)) {
            lt = rt;
            lr = rr;
            continue;
        }
        // (1 − f)·L + f·R per component, the translation's fourth set to 1; the rotation takes the shorter way.
        const __m128 translation = _mm_add_ps(_mm_mul_ps(keep, _mm_load_ps(lt.v)), _mm_mul_ps(take, _mm_load_ps(rt.v)));
        _mm_store_ps(lt.v, _mm_or_ps(_mm_and_ps(translation, Xyz()), _mm_set_ps(1.0f, 0.0f, 0.0f, 0.0f)));
        const float dot = lr.v[0] * rr.v[0] + lr.v[1] * rr.v[1] + lr.v[2] * rr.v[2] + lr.v[3] * rr.v[3];
        const __m128 g = dot > 0.0f ? take : _mm_set1_ps(-f);
        _mm_store_ps(lr.v, _mm_add_ps(_mm_mul_ps(keep, _mm_load_ps(lr.v)), _mm_mul_ps(g, _mm_load_ps(rr.v))));
    }
    if (start > end) start = end;
    for (uint32_t e = R.first; e < std::min(start, rEnd); ++e) L.elements[e] = R.elements[e];
    for (uint32_t e = std::max(end, R.first); e < rEnd; ++e) L.elements[e] = R.elements[e];
    const uint32_t first = std::min(L.first, R.first);
    const uint32_t last = std::max(L.first + L.span, R.first + R.span);
    L.first = first;
    L.span = last - first;
    --m_Top;
}

CSkSkeletonInstance::CSkSkeletonInstance(const CSkSkeleton* skeleton) : m_Skeleton(skeleton) {
    const CSkSkeleton& s = skeleton ? *skeleton : NoJoints();
    const uint32_t count = s.GetJointCount();
    m_JointMatrices.assign(count + 1, Identity());
    m_SkinMatrices.assign(count, Identity());
    m_SkinConstants.assign(count, SSkSkinConstants{});
    m_JointMatrices[0] = s.GetRootMatrix();
    m_Parents.resize(count);
    uint32_t roots = 0;
    for (uint32_t j = 0; j < count; ++j) {
        m_Parents[j] = ComposingParent(s.GetMatrices()[j], j);
        roots += m_Parents[j] != CSkSkeleton::GetParent(s.GetMatrices()[j]);
    }
    if (roots)
        CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_WARN, "DSP",
                                            "CSkSkeletonInstance: %u joints name a parent that is not an earlier "
                                            "joint; they are taken as roots",
                                            roots);
    Animate();
}

CSkSkeletonInstance::~CSkSkeletonInstance() = default;

void CSkSkeletonInstance::SetAnimationTree(CSkAnimNode* root) {
    m_OverflowReported = false;
    if (!root) {
        m_Samplers.clear();
        m_PoseMixers.clear();
        m_Tree = nullptr;
        return;
    }
    const CSkSkeleton& skeleton = m_Skeleton ? *m_Skeleton : NoJoints();
    // Pre-order, left before right: the order EvaluateTree consumes samplers and mixers in.
    static thread_local std::vector<CSkAnimNode*> order, pending;
    order.clear();
    pending.assign(1, root);
    while (!pending.empty()) {
        CSkAnimNode* node = pending.back();
        pending.pop_back();
        if (!node) continue;
        order.push_back(node);
        switch (node->kind) {
        case CSkAnimNode::Choose:
        case CSkAnimNode::Blend:
        case CSkAnimNode::ChooseB:
            pending.push_back(node->right);
            pending.push_back(node->left);
            break;
        case CSkAnimNode::Link: pending.push_back(node->left); break;
        default: break;
        }
    }
    size_t samples = 0, mixes = 0;
    for (const CSkAnimNode* node : order) {
        samples += node->kind == CSkAnimNode::Sample;
        mixes += node->kind == CSkAnimNode::PoseMix;
    }
    if (m_Samplers.size() < samples) m_Samplers.resize(samples);
    if (m_PoseMixers.size() < mixes) m_PoseMixers.resize(mixes);
    size_t s = 0, m = 0;
    for (const CSkAnimNode* node : order) {
        if (node->kind == CSkAnimNode::Sample)
            m_Samplers[s++].Bind(node->animationA, skeleton, false);
        else if (node->kind == CSkAnimNode::PoseMix)
            m_PoseMixers[m++].Setup(node->animationA, node->animationB, skeleton);
    }
    m_Tree = root;
}

bool CSkSkeletonInstance::Visit(const CSkAnimNode* node, size_t& sampler, size_t& mixer) {
    if (!node) return false;
    CSkEvalStack& stack = CSkEvalStack::Get();
    switch (node->kind) {
    case CSkAnimNode::Choose:
    case CSkAnimNode::ChooseB: {
        const bool left = Visit(node->left, sampler, mixer);
        const bool right = Visit(node->right, sampler, mixer);
        if (left && right) stack.Pop();
        return left || right;
    }
    case CSkAnimNode::Sample: {
        const size_t k = sampler++;
        if (k >= m_Samplers.size() || m_Samplers[k].GetOutputElementCount() == 0) return false;
        return stack.PushSample(m_Samplers[k], node->parameter);
    }
    case CSkAnimNode::Link: return Visit(node->left, sampler, mixer);
    case CSkAnimNode::Blend: {
        const bool left = Visit(node->left, sampler, mixer);
        const bool right = Visit(node->right, sampler, mixer);
        if (left && right) stack.Blend(node->parameter);
        return left || right;
    }
    case CSkAnimNode::PoseMix: {
        const size_t k = mixer++;
        if (k >= m_PoseMixers.size() || m_PoseMixers[k].GetElementCount() == 0) return false;
        return stack.PushPoseMix(m_PoseMixers[k], node->parameter);
    }
    default: return false;
    }
}

bool CSkSkeletonInstance::EvaluateTree() {
    CSkEvalStack& stack = CSkEvalStack::Get();
    stack.Begin();
    size_t sampler = 0, mixer = 0;
    const bool yielded = Visit(m_Tree, sampler, mixer);
    if (stack.Overflowed()) {
        if (!m_OverflowReported)
            CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_WARN, "DSP",
                                                "CSkSkeletonInstance::Animate: the animation tree needs more than %d "
                                                "poses at once; the skeleton is shown in its bind pose",
                                                CSkEvalStack::kDepth);
        m_OverflowReported = true;
        stack.Begin();
        return false;
    }
    return yielded;
}

void CSkSkeletonInstance::Animate() { SkDriverTable().Get().Animate(*this); }

void CSkSkeletonInstance::BuildMatrices() { SkDriverTable().Get().BuildMatrices(*this); }

void CSkSkeletonInstance::SetBindPose() {
    const CSkSkeleton& s = m_Skeleton ? *m_Skeleton : NoJoints();
    for (uint32_t j = 0; j < GetJointCount(); ++j) {
        m_JointMatrices[j + 1] = s.GetInverseMatrices()[j];
        m_SkinMatrices[j] = Identity();
    }
}

void CSkSkeletonInstance::AnimatePlain() {
    if (!EvaluateTree()) {
        SetBindPose();
        return;
    }
    const CSkPoseBuffer& pose = CSkEvalStack::Get().Top();
    if (pose.elements.size() < 2 || !m_Skeleton) return;
    const std::vector<CMatMatrix44>& skeleton = m_Skeleton->GetMatrices();
    const uint32_t joints = std::min<uint32_t>(uint32_t(pose.elements.size() / 2), GetJointCount());
    // First the local rotations, four joints at a time, into rows 0-2 of the joints' own world matrices (each
    // is read back just before it is overwritten); then the products in joint order, the world matrix of the
    // previous joint, the usual parent, kept in registers.
    for (uint32_t j = 0; j < joints; j += 4) {
        __m128 quaternions[4], rotations[4][3];
        for (uint32_t k = 0; k < 4; ++k)
            quaternions[k] = j + k < joints ? _mm_load_ps(pose.elements[2 * (j + k) + 1].v) : _mm_setzero_ps();
        QuaternionRotations(quaternions, rotations);
        for (uint32_t k = 0; k < 4 && j + k < joints; ++k)
            for (int r = 0; r < 3; ++r) _mm_storeu_ps(m_JointMatrices[j + k + 1].m[r], rotations[k][r]);
    }
    __m128 previous[4] = {};
    int32_t previousJoint = -2;
    for (uint32_t j = 0; j < joints; ++j) {
        const SSkPoseElement& t = pose.elements[2 * j];
        float(&world)[4][4] = m_JointMatrices[j + 1].m;
        if (SkIsUnset(t)) {
            m_JointMatrices[j + 1] = m_Skeleton->GetInverseMatrices()[j];
            m_SkinMatrices[j] = Identity();
            continue;
        }
        // From the skeleton, shared by all its instances, rather than this instance's own copy of the parents.
        const int32_t parent = ComposingParent(skeleton[j], j);
        __m128 parentRows[4];
        if (parent == previousJoint)
            for (int r = 0; r < 4; ++r) parentRows[r] = previous[r];
        else
            LoadRows(m_JointMatrices[size_t(parent + 1)].m, parentRows);
        const __m128 local[4] = {_mm_loadu_ps(world[0]), _mm_loadu_ps(world[1]), _mm_loadu_ps(world[2]),
                                 _mm_load_ps(t.v)};
        StoreProduct(world, local, parentRows, previous);
        previousJoint = int32_t(j);
        __m128 bind[4], skin[4];
        for (int r = 0; r < 4; ++r) bind[r] = _mm_loadu_ps(skeleton[j].m[r]);
        StoreProduct(m_SkinMatrices[j].m, bind, previous, skin);
    }
    CSkEvalStack::Get().Begin();
}

void CSkSkeletonInstance::BuildMatricesPlain() {
    for (uint32_t j = 0; j < GetJointCount(); ++j) {
        const CMatMatrix44& m = m_SkinMatrices[j];
        __m128 r0 = _mm_loadu_ps(m.m[0]), r1 = _mm_loadu_ps(m.m[1]), r2 = _mm_loadu_ps(m.m[2]), r3 = _mm_loadu_ps(m.m[3]);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        // Columns 0-2 of the skin matrix are the three rows of the constants.
        float* out = m_SkinConstants[j].v;
        _mm_storeu_ps(out, r0);
        _mm_storeu_ps(out + 4, r1);
        _mm_storeu_ps(out + 8, r2);
    }
}

CMatMatrix43 CSkSkeletonInstance::GetJointTransform(int32_t index) const {
    const CMatMatrix44& m = m_JointMatrices[size_t(index + 1)];
    CMatMatrix43 j;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) j.m[r][c] = m.m[r][c];
    j.t = CMatVector3(m.m[3][0], m.m[3][1], m.m[3][2]);
    return j;
}
