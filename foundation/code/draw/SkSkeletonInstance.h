#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "BaseDriverTable.h"
#include "MatMatrix43.h"
#include "MatMatrix44.h"
#include "SkSampler.h"

class CSkAnimation;
class CSkSkeleton;
class CSkSkeletonInstance;

// A node of an animation tree, built and owned by the caller. Leaves name animations; inner nodes choose
// between or blend their children. parameter: a normalised time for leaves, a blend factor for Blend.
class CSkAnimNode {
public:
    enum EKind : uint32_t { Choose = 0, Sample = 1, Link = 2, Blend = 3, PoseMix = 4, ChooseB = 5, None = 6 };

    uint32_t kind = None;
    const CSkAnimation* animationA = nullptr;
    const CSkAnimation* animationB = nullptr;
    CSkAnimNode* left = nullptr;
    CSkAnimNode* right = nullptr;
    float parameter = 0.0f;
};

// One intermediate pose: 2 × joint count elements (translation 2j, rotation 2j + 1), the weight its source
// returned and the range of elements the source wrote. An unset joint has kUnset in its translation x.
struct CSkPoseBuffer {
    static constexpr uint32_t kUnset = 0x7FC00000u;
    std::vector<SSkPoseElement> elements;
    float weight = 0.0f;
    uint32_t first = 0;
    uint32_t span = 0;
};

// True when the translation element carries the unset sentinel (exponent bits all ones).
bool SkIsUnset(const SSkPoseElement& translation);

// The one evaluation stack of the program, shared by every instance while it animates. GUI thread only.
class CSkEvalStack {
public:
    static constexpr int kDepth = 8;
    static CSkEvalStack& Get();

    // Each push fills the next entry from the source (every joint unset first) → false, pushing nothing, when
    // the stack is full (the overflow flag is then set).
    bool PushSample(CSkSampler& sampler, float time);
    // Also false when the mix's weights sum to 0: such a mix yields nothing.
    bool PushPoseMix(CSkPoseMixer& mixer, float time);
    // Blends the top entry (R) into the one below (L) with f = parameter × R's weight and drops the top. The
    // walk is aligned to joints.
    void Blend(float parameter);
    void Pop();
    // Empties the stack and clears the overflow flag.
    void Begin();

    int GetTop() const { return m_Top; }
    bool Overflowed() const { return m_Overflowed; }
    CSkPoseBuffer& Top() { return m_Entries[m_Top]; }
    CSkPoseBuffer& Entry(int index) { return m_Entries[index]; }

private:
    // Every joint unset first unless the source is known to write every element.
    CSkPoseBuffer* Next(uint32_t elementCount, bool clear);

    CSkPoseBuffer m_Entries[kDepth];
    int m_Top = -1;
    bool m_Overflowed = false;
};

// Skin constants of one joint: the skin matrix as three rows of four that transform column vectors.
struct SSkSkinConstants {
    float v[12] = {};
};

// The animation routines. Variant rows 0 and 2 are plain floating point; row 1 differs only in its
// SkinPositions, the vectorised one.
struct SSkDriverTable {
    float (*Sample)(CSkSampler& sampler, SSkPoseElement* out, float time) = nullptr;
    void (*Animate)(CSkSkeletonInstance& instance) = nullptr;
    void (*BuildMatrices)(CSkSkeletonInstance& instance) = nullptr;
    // Skins `count` vertices (16 bytes each, position first) into out (three floats each) with skin record i
    // for vertex i, blending all four influences by their weights as stored (not normalised). Influences of a
    // joint at or past jointCount are left out. → the number of such influences with a non-zero weight.
    uint32_t (*SkinPositions)(float* out, const float* source, uint32_t count, const void* skinRecords,
                              const CMatMatrix44* skinMatrices, uint32_t jointCount) = nullptr;
};
// Variant 0 at start; SelectVariant switches the active row.
CDriverTableTemplate<SSkDriverTable>& SkDriverTable();
// The two SkinPositions routines. The scalar one skips zero weights; the vectorised one multiplies them like
// any other and writes four vertices at a time with stores that bypass the cache when out is 16-byte
// aligned (the others as they come).
uint32_t SkSkinPositionsScalar(float* out, const float* source, uint32_t count, const void* skinRecords,
                               const CMatMatrix44* skinMatrices, uint32_t jointCount);
uint32_t SkSkinPositionsVectorised(float* out, const float* source, uint32_t count, const void* skinRecords,
                                   const CMatMatrix44* skinMatrices, uint32_t jointCount);
// The vectorised routine's two forms, equal to the last bit: SkSkinPositionsVectorised takes the AVX2 one where
// the processor has it (SkCpuHasAvx2, asked once), the SSE2 one elsewhere. Call the AVX2 one only where
// SkCpuHasAvx2().
uint32_t SkSkinPositionsSse2(float* out, const float* source, uint32_t count, const void* skinRecords,
                             const CMatMatrix44* skinMatrices, uint32_t jointCount);
uint32_t SkSkinPositionsAvx2(float* out, const float* source, uint32_t count, const void* skinRecords,
                             const CMatMatrix44* skinMatrices, uint32_t jointCount);
bool SkCpuHasAvx2();

// Rotation of the quaternion (x, y, z, w), normalised first, as the 3 × 3 part of an affine row-vector matrix;
// the zero quaternion gives the identity.
CMatMatrix44 SkMatrixFromQuaternion(const float q[4]);
// A first, then B: 3 × 3 part A·B, translation tA·B + tB (the fourth column is left as in the identity).
CMatMatrix44 SkMatrixMultiply(const CMatMatrix44& a, const CMatMatrix44& b);

// The animated state of one skeleton in one draw node: joint world matrices (entry 0 the model matrix, entry
// j + 1 joint j), skin matrices and skin constants. The skeleton, the tree and its animations are not owned
// and must outlive their use. GUI thread only (the evaluation stack is shared).
class CSkSkeletonInstance {
public:
    // A null skeleton gives an instance without joints. Parents that are not earlier joints (p < −1 or p ≥ j)
    // make the joint a root (logged once here). Starts in the bind pose.
    explicit CSkSkeletonInstance(const CSkSkeleton* skeleton);
    ~CSkSkeletonInstance();
    CSkSkeletonInstance(const CSkSkeletonInstance&) = delete;
    CSkSkeletonInstance& operator=(const CSkSkeletonInstance&) = delete;

    // Installs a tree (null: none) and rebinds its samplers and pose mixers in pre-order. Call again whenever
    // a node's kind, children or animations change; parameters may change freely.
    void SetAnimationTree(CSkAnimNode* root);
    // Evaluates the tree into joint world and skin matrices. No pose, or a tree deeper than the evaluation
    // stack (logged once per installed tree), gives the bind pose; a result of fewer than two elements keeps
    // the matrices. A joint no leaf sets takes its bind-pose matrix and the identity skin matrix.
    void Animate();
    // Writes the skin constants from the skin matrices.
    void BuildMatrices();
    // World matrices of the inverses of the skeleton's matrices; identity skin matrices.
    void SetBindPose();
    // Runs the tree on the evaluation stack → true with the result on top, false when nothing was yielded.
    bool EvaluateTree();

    const CSkSkeleton* GetSkeleton() const { return m_Skeleton; }
    uint32_t GetJointCount() const { return uint32_t(m_SkinMatrices.size()); }
    // Entry 0 the model matrix, j + 1 the world matrix of joint j.
    const std::vector<CMatMatrix44>& GetJointMatrices() const { return m_JointMatrices; }
    // Entry index + 1 as a 3x4 transform (rows 0-2 the axes, row 3 the position); −1 the model matrix.
    // Precondition: −1 <= index < joint count.
    CMatMatrix43 GetJointTransform(int32_t index) const;
    const std::vector<CMatMatrix44>& GetSkinMatrices() const { return m_SkinMatrices; }
    const std::vector<SSkSkinConstants>& GetSkinConstants() const { return m_SkinConstants; }
    const std::vector<CSkSampler>& GetSamplers() const { return m_Samplers; }
    const std::vector<CSkPoseMixer>& GetPoseMixers() const { return m_PoseMixers; }
    CSkAnimNode* GetAnimationTree() const { return m_Tree; }
    // The parent each joint's matrix composes with (−1 the model matrix).
    const std::vector<int32_t>& GetParents() const { return m_Parents; }

private:
    friend struct SSkPlainRoutines;
    bool Visit(const CSkAnimNode* node, std::size_t& sampler, std::size_t& mixer);
    void AnimatePlain();
    void BuildMatricesPlain();

    const CSkSkeleton* m_Skeleton;
    std::vector<CMatMatrix44> m_JointMatrices;
    std::vector<CMatMatrix44> m_SkinMatrices;
    std::vector<SSkSkinConstants> m_SkinConstants;
    CSkAnimNode* m_Tree = nullptr;
    std::vector<CSkSampler> m_Samplers;
    std::vector<CSkPoseMixer> m_PoseMixers;
    std::vector<int32_t> m_Parents;
    bool m_OverflowReported = false;
};
