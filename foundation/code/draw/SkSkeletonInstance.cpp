#include "SkSkeletonInstance.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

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

// The true inverse of the affine part (3 × 3 and translation); a singular part keeps its translation undone.
CMatMatrix44 InverseAffine(const CMatMatrix44& s) {
    const float(&a)[4][4] = s.m;
    const double c00 = double(a[1][1]) * a[2][2] - double(a[1][2]) * a[2][1];
    const double c01 = double(a[1][2]) * a[2][0] - double(a[1][0]) * a[2][2];
    const double c02 = double(a[1][0]) * a[2][1] - double(a[1][1]) * a[2][0];
    const double det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    CMatMatrix44 out = Identity();
    if (det != 0.0 && std::isfinite(det)) {
        const double inv = 1.0 / det;
        double r[3][3];
        r[0][0] = c00;
        r[1][0] = c01;
        r[2][0] = c02;
        r[0][1] = double(a[0][2]) * a[2][1] - double(a[0][1]) * a[2][2];
        r[1][1] = double(a[0][0]) * a[2][2] - double(a[0][2]) * a[2][0];
        r[2][1] = double(a[0][1]) * a[2][0] - double(a[0][0]) * a[2][1];
        r[0][2] = double(a[0][1]) * a[1][2] - double(a[0][2]) * a[1][1];
        r[1][2] = double(a[0][2]) * a[1][0] - double(a[0][0]) * a[1][2];
        r[2][2] = double(a[0][0]) * a[1][1] - double(a[0][1]) * a[1][0];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) out.m[i][j] = float(r[i][j] * inv);
    }
    for (int c = 0; c < 3; ++c)
        out.m[3][c] = -(a[3][0] * out.m[0][c] + a[3][1] * out.m[1][c] + a[3][2] * out.m[2][c]);
    return out;
}

float SampleRow(CSkSampler& sampler, SSkPoseElement* out, float time) { return sampler.Sample(out, time); }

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
        float m[4][3] = {};
        for (int k = 0; k < 4; ++k) {
            const float w = records[i].weights[k];
            if (w == 0.0f) continue;
            const uint32_t joint = records[i].joints[k];
            if (joint >= jointCount) {
                ++dropped;
                continue;
            }
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c) m[r][c] += w * skin[joint].m[r][c];
        }
        const float* p = source + 4 * size_t(i);
        for (int c = 0; c < 3; ++c) out[3 * size_t(i) + c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
    }
    return dropped;
}

namespace {
// x·row0 + y·row1 + z·row2 + row3 of the weighted sum of the record's joint matrices (all four columns).
inline __m128 SkinOneVertex(const float* p, const CSkSkinInfo::SRecord& record, const CMatMatrix44* skin,
                            uint32_t jointCount, uint32_t& dropped) {
    __m128 rows[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    for (int k = 0; k < 4; ++k) {
        const uint32_t joint = record.joints[k];
        if (joint >= jointCount) {
            dropped += record.weights[k] != 0.0f;
            continue;
        }
        const __m128 w = _mm_set1_ps(record.weights[k]);
        for (int r = 0; r < 4; ++r) rows[r] = _mm_add_ps(rows[r], _mm_mul_ps(w, _mm_loadu_ps(skin[joint].m[r])));
    }
    __m128 v = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(p[0]), rows[0]), rows[3]);
    v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(p[1]), rows[1]));
    return _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(p[2]), rows[2]));
}
}  // namespace

uint32_t SkSkinPositionsVectorised(float* out, const float* source, uint32_t count, const void* skinRecords,
                                   const CMatMatrix44* skin, uint32_t jointCount) {
    const auto* records = static_cast<const CSkSkinInfo::SRecord*>(skinRecords);
    uint32_t dropped = 0;
    uint32_t i = 0;
    // Four vertices fill three whole 16-byte blocks of the three-float output.
    if ((reinterpret_cast<uintptr_t>(out) & 15u) == 0) {
        for (; i + 4 <= count; i += 4) {
            const __m128 a = SkinOneVertex(source + 4 * size_t(i), records[i], skin, jointCount, dropped);
            const __m128 b = SkinOneVertex(source + 4 * size_t(i + 1), records[i + 1], skin, jointCount, dropped);
            const __m128 c = SkinOneVertex(source + 4 * size_t(i + 2), records[i + 2], skin, jointCount, dropped);
            const __m128 d = SkinOneVertex(source + 4 * size_t(i + 3), records[i + 3], skin, jointCount, dropped);
            const __m128 az_bx = _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 2, 2));
            const __m128 cz_dx = _mm_shuffle_ps(c, d, _MM_SHUFFLE(0, 0, 2, 2));
            float* block = out + 3 * size_t(i);
            _mm_stream_ps(block, _mm_shuffle_ps(a, az_bx, _MM_SHUFFLE(2, 0, 1, 0)));
            _mm_stream_ps(block + 4, _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 0, 2, 1)));
            _mm_stream_ps(block + 8, _mm_shuffle_ps(cz_dx, d, _MM_SHUFFLE(2, 1, 2, 0)));
        }
        _mm_sfence();
    }
    for (; i < count; ++i) {
        alignas(16) float v[4];
        _mm_store_ps(v, SkinOneVertex(source + 4 * size_t(i), records[i], skin, jointCount, dropped));
        std::memcpy(out + 3 * size_t(i), v, 3 * sizeof(float));
    }
    return dropped;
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
// The rotation of q, normalised first, into rows and columns 0-2 of m → false, m untouched, for the zero
// quaternion (a joint animated without a rotation track: no turn rather than NaNs).
inline bool SetQuaternionRotation(float (&m)[4][4], const float q[4]) {
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (!(length > 0.0f)) return false;
    const float s = 1.0f / length;
    const float x = q[0] * s, y = q[1] * s, z = q[2] * s, w = q[3] * s;
    const float n = x * x + y * y + z * z + w * w;
    m[0][0] = n - 2.0f * (y * y + z * z);
    m[0][1] = 2.0f * (x * y - z * w);
    m[0][2] = 2.0f * (x * z + y * w);
    m[1][0] = 2.0f * (x * y + z * w);
    m[1][1] = n - 2.0f * (x * x + z * z);
    m[1][2] = 2.0f * (y * z - x * w);
    m[2][0] = 2.0f * (x * z - y * w);
    m[2][1] = 2.0f * (y * z + x * w);
    m[2][2] = n - 2.0f * (x * x + y * y);
    return true;
}

// out = a then b (see SkMatrixMultiply), a row at a time: each lane sums its products in the order of the
// plain formula, so the result is the same to the bit. Column 3 of b is masked out before it is multiplied:
// skeleton matrices keep integers there, which as floats are denormals or NaNs. out may be a.
inline void MultiplyAffineRows(float (&out)[4][4], const float (&a)[4][4], const float (&b)[4][4]) {
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    const __m128 b0 = _mm_and_ps(_mm_loadu_ps(b[0]), xyz);
    const __m128 b1 = _mm_and_ps(_mm_loadu_ps(b[1]), xyz);
    const __m128 b2 = _mm_and_ps(_mm_loadu_ps(b[2]), xyz);
    const __m128 b3 = _mm_and_ps(_mm_loadu_ps(b[3]), xyz);
    for (int r = 0; r < 4; ++r) {
        __m128 row = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(a[r][0]), b0), _mm_mul_ps(_mm_set1_ps(a[r][1]), b1));
        row = _mm_add_ps(row, _mm_mul_ps(_mm_set1_ps(a[r][2]), b2));
        // Rows 0-2 add 0 as the plain formula does (it turns a −0 into +0).
        row = _mm_and_ps(_mm_add_ps(row, r == 3 ? b3 : _mm_setzero_ps()), xyz);
        _mm_storeu_ps(out[r], r == 3 ? _mm_or_ps(row, _mm_set_ps(1.0f, 0.0f, 0.0f, 0.0f)) : row);
    }
}
}  // namespace

CMatMatrix44 SkMatrixFromQuaternion(const float q[4]) {
    CMatMatrix44 m = Identity();
    SetQuaternionRotation(m.m, q);
    return m;
}

CMatMatrix44 SkMatrixMultiply(const CMatMatrix44& a, const CMatMatrix44& b) {
    CMatMatrix44 out;
    MultiplyAffineRows(out.m, a.m, b.m);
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
        for (int c = 0; c < 3; ++c) lt.v[c] = (1.0f - f) * lt.v[c] + f * rt.v[c];
        lt.v[3] = 1.0f;
        const float dot = lr.v[0] * rr.v[0] + lr.v[1] * rr.v[1] + lr.v[2] * rr.v[2] + lr.v[3] * rr.v[3];
        const float g = dot > 0.0f ? f : -f;
        for (int c = 0; c < 4; ++c) lr.v[c] = (1.0f - f) * lr.v[c] + g * rr.v[c];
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
        int32_t p = CSkSkeleton::GetParent(s.GetMatrices()[j]);
        // A later parent has no world matrix yet when the joint is composed.
        if (p < -1 || p >= int32_t(j)) {
            if (p != -1) ++roots;
            p = -1;
        }
        m_Parents[j] = p;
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
    std::vector<CSkAnimNode*> order;
    std::vector<CSkAnimNode*> pending{root};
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
        m_JointMatrices[j + 1] = InverseAffine(s.GetMatrices()[j]);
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
    for (uint32_t j = 0; j < joints; ++j) {
        const SSkPoseElement& t = pose.elements[2 * j];
        if (SkIsUnset(t)) {
            m_JointMatrices[j + 1] = InverseAffine(skeleton[j]);
            m_SkinMatrices[j] = Identity();
            continue;
        }
        // Only rows 0-3, columns 0-2 of the local matrix take part in the products.
        float local[4][4];
        if (!SetQuaternionRotation(local, pose.elements[2 * j + 1].v))
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) local[r][c] = r == c ? 1.0f : 0.0f;
        for (int c = 0; c < 3; ++c) local[3][c] = t.v[c];
        float(&world)[4][4] = m_JointMatrices[j + 1].m;
        MultiplyAffineRows(world, local, m_JointMatrices[size_t(m_Parents[j] + 1)].m);
        MultiplyAffineRows(m_SkinMatrices[j].m, skeleton[j].m, world);
    }
    CSkEvalStack::Get().Begin();
}

void CSkSkeletonInstance::BuildMatricesPlain() {
    for (uint32_t j = 0; j < GetJointCount(); ++j) {
        const CMatMatrix44& m = m_SkinMatrices[j];
        float* out = m_SkinConstants[j].v;
        for (int c = 0; c < 3; ++c) {
            out[4 * c + 0] = m.m[0][c];
            out[4 * c + 1] = m.m[1][c];
            out[4 * c + 2] = m.m[2][c];
            out[4 * c + 3] = m.m[3][c];
        }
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
