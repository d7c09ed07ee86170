#pragma once

#include <cstdint>
#include <vector>

class CSkAnimation;
class CSkSkeleton;

// One element of a pose buffer: a joint translation (x, y, z and a carried fourth) or a rotation quaternion
// (x, y, z, w). Joint j owns elements 2j (translation) and 2j + 1 (rotation).
struct alignas(16) SSkPoseElement {
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// The cubic of one track's current key segment: for u = (t − t0) × inverseDuration the value is
// ((a·u + b)·u + c)·u + d per component, valid while 0 ≤ u < 1. key 0xFFFF stands for a time before the first key.
struct SSkSegment {
    float t0 = 0.0f;
    float inverseDuration = 0.0f;
    uint16_t element = 0;
    uint16_t track = 0;
    uint16_t key = 0;
    float a[4] = {}, b[4] = {}, c[4] = {}, d[4] = {};
};

// Evaluates one animation at a normalised time into a pose buffer, keeping per track the cubic of the segment
// the time last fell into. The animation is not owned and must outlive the binding. GUI thread only.
class CSkSampler {
public:
    CSkSampler() = default;

    // Binds the joint tracks whose target names a joint of the skeleton (output element slot + 2·joint, or
    // numbered from the lowest written element when relative) and the "alpha" weight track. Tracks naming no
    // joint, a joint index past the skeleton or a slot other than 0 and 1 are skipped (a bad index or slot is
    // logged once per animation). A sampler that binds no track yields nothing (output element count 0).
    void Bind(const CSkAnimation* animation, const CSkSkeleton& skeleton, bool relative);
    // Cache k samples track first + k into element k, for min(count, tracks from first on) tracks; the output
    // element count and span are count.
    void BindTracks(const CSkAnimation* animation, unsigned first, unsigned count);
    // Unbound again; the caches keep their storage.
    void Reset();
    // Writes every bound joint track's value at t into out (which holds the output element count elements);
    // → the weight track's first component, 1.0 without one. Clamp clamps t into [0, 1]; Loop wraps it into
    // [0, 1), negative times included.
    float Sample(SSkPoseElement* out, float time);
    // Builds the segment around time t. An address mode other than Clamp and Loop is reported (critical error)
    // and leaves the segment as it was.
    void SetupSegment(SSkSegment& segment, float time) const;

    const CSkAnimation* GetAnimation() const { return m_Animation; }
    uint32_t GetCacheCount() const { return m_CacheCount; }
    const std::vector<SSkSegment>& GetCaches() const { return m_Caches; }
    uint32_t GetOutputElementCount() const { return m_OutputElementCount; }
    uint32_t GetFirstElement() const { return m_FirstElement; }
    uint32_t GetElementSpan() const { return m_ElementSpan; }
    int32_t GetWeightCache() const { return m_WeightCache; }
    // True when Sample writes every output element (all four components), so a buffer need not be cleared
    // before it.
    bool WritesEveryElement() const { return m_WritesEveryElement; }

private:
    void Clear();
    // Stores the animation and its modes; a null one clears the sampler → false.
    bool Start(const CSkAnimation* animation);
    void Evaluate(SSkSegment& segment, float t, float out[4]);
    void NoteCoverage();

    const CSkAnimation* m_Animation = nullptr;
    uint32_t m_CacheCount = 0;
    std::vector<SSkSegment> m_Caches;
    uint32_t m_OutputElementCount = 0;
    uint32_t m_FirstElement = 0;
    uint32_t m_ElementSpan = 0;
    uint32_t m_AddressMode = 0;
    uint32_t m_Interpolation = 0;
    int32_t m_WeightCache = -1;
    bool m_WritesEveryElement = false;
};

// Mixes poses taken from a pose-library animation (A) at fixed times, weighted per frame by the tracks of a
// weight animation (B) whose target keys name the pose ids byte by byte. Neither animation is owned.
class CSkPoseMixer {
public:
    // Clears the mixer when an animation is null or A has no pose ids. A Clamp library of one pose samples it at
    // time 0.
    void Setup(const CSkAnimation* poses, const CSkAnimation* weights, const CSkSkeleton& skeleton);
    // Writes the normalised weighted sum of the poses into out's range (2 × joint count elements); → the sum of
    // each used weight times its pose's weight. Weights summing to 0 write nothing, return 0 and make
    // WasEmpty true until the next evaluation: such a mix yields no pose.
    float Evaluate(SSkPoseElement* out, float time);
    bool WasEmpty() const { return m_Empty; }

    uint32_t GetPoseCount() const { return m_PoseCount; }
    uint32_t GetElementCount() const { return m_ElementCount; }
    uint32_t GetFirstElement() const { return m_FirstElement; }
    uint32_t GetElementSpan() const { return m_ElementSpan; }
    const std::vector<float>& GetPoseWeights() const { return m_PoseWeights; }
    const std::vector<int32_t>& GetPoseComponents() const { return m_PoseComponents; }

private:
    void Clear();

    std::vector<SSkPoseElement> m_Poses;
    std::vector<float> m_PoseWeights;
    std::vector<int32_t> m_PoseComponents;
    const CSkAnimation* m_PoseAnimation = nullptr;
    const CSkAnimation* m_WeightAnimation = nullptr;
    uint32_t m_PoseCount = 0;
    uint32_t m_ElementCount = 0;
    uint32_t m_FirstElement = 0;
    uint32_t m_ElementSpan = 0;
    CSkSampler m_WeightSampler;
    std::vector<SSkPoseElement> m_Scratch;
    bool m_Empty = false;
};
