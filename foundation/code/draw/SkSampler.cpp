/*
 * Turns animation tracks into pose values at a given time, and blends fixed poses by animated
 * weights. A sampler must be bound first; binding gives each track a cached cubic, and Sample
 * brings the time into range and evaluates every cache, rebuilding a cubic only when the time has
 * left its segment. The mixer uses two samplers: a temporary one bakes the library poses during
 * Setup, and a lasting one reads the weight tracks on each Evaluate. Both classes keep a bare
 * pointer to their animations, and sampling changes the caches, so one sampler cannot serve two
 * threads at once.
 */
#include "SkSampler.h"

#include <algorithm>
#include <cmath>

#include <xmmintrin.h>

#include "BaseAssert.h"
#include "DbgLogger.h"
#include "SkAnimation.h"
#include "SkSkeleton.h"

namespace {
// Stands in for FindKey's -1 in the 16-bit key; SetupSegment turns it back into -1, so that the
// key tried next is key 0.
constexpr uint16_t kBeforeFirstKey = 0xFFFF;

// The bound tracks of one Bind, before they become caches.
struct STrackBinding {
    uint16_t track;
    uint32_t element;
};
}  // namespace

// The counts alone make the sampler empty: m_Caches keeps its old contents, which Sample does not
// reach with a cache count of 0 and no weight cache. The animation pointer stays; Reset is what
// drops it.
void CSkSampler::Clear() {
    m_OutputElementCount = 0;
    m_CacheCount = 0;
    m_FirstElement = 0;
    m_ElementSpan = 0;
    m_WeightCache = -1;
    m_WritesEveryElement = false;
}

// Needs m_CacheCount, the cache elements and m_OutputElementCount in their final state, so both
// binders call it last. The weight cache lies past m_CacheCount and does not count. With 2 joints
// and tracks for elements 0, 1 and 3, element 2 is missing and the flag is false.
void CSkSampler::NoteCoverage() {
    std::vector<bool> written(m_OutputElementCount, false);
    for (uint32_t k = 0; k < m_CacheCount; ++k)
        if (m_Caches[k].element < m_OutputElementCount) written[m_Caches[k].element] = true;
    m_WritesEveryElement = std::find(written.begin(), written.end(), false) == written.end();
}

void CSkSampler::Reset() {
    m_Animation = nullptr;
    Clear();
}

bool CSkSampler::Start(const CSkAnimation* animation) {
    m_Animation = animation;
    if (!animation) {
        Clear();
        return false;
    }
    m_AddressMode = animation->GetAddressMode();
    m_Interpolation = animation->GetInterpolation();
    return true;
}

void CSkSampler::Bind(const CSkAnimation* animation, const CSkSkeleton& skeleton, bool relative) {
    if (!Start(animation)) return;
    const uint32_t jointCount = skeleton.GetJointCount();
    const std::vector<SSkTrack>& tracks = animation->GetTracks();
    // A track index must fit the cache's 16 bits.
    const size_t trackCount = std::min<size_t>(tracks.size(), 0xFFFF);
    // Scratch kept between calls: a figure binds its samplers whenever its animation changes.
    static thread_local std::vector<STrackBinding> joints;
    // The vector is shared by all samplers of the thread and still holds the tracks of the
    // previous Bind.
    joints.clear();
    int32_t weightTrack = -1;
    uint32_t badSlots = 0, badJoints = 0;
    for (size_t i = 0; i < trackCount; ++i) {
        const SSkTrack& track = tracks[i];
        if (track.targetKey == CSkAnimation::kWeightTrackKey) {
            // With several weight tracks the last one wins.
            weightTrack = int32_t(i);
            continue;
        }
        const int32_t joint = skeleton.FindJointByHash(track.targetKey);
        if (joint < 0) continue;
        // Either would write past the pose buffer.
        if (uint32_t(joint) >= jointCount) {
            ++badJoints;
            continue;
        }
        if (track.slot > 1) {
            ++badSlots;
            continue;
        }
        joints.push_back({uint16_t(i), track.slot + 2 * uint32_t(joint)});
    }
    if (badSlots || badJoints)
        CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_WARN, "DSP",
                                            "CSkSampler::Bind: %u tracks with a slot other than 0 or 1 and %u tracks "
                                            "with a joint index past the skeleton's %u joints skipped",
                                            badSlots, badJoints, jointCount);
    if (joints.empty()) {
        // Nothing of the skeleton is animated: the leaf yields nothing rather than a pose of unset joints.
        Clear();
        return;
    }
    // The weight track takes the extra cache at the end. m_CacheCount leaves it out, so the main
    // loop of Sample does not write it into the pose buffer.
    m_Caches.assign(joints.size() + (weightTrack >= 0 ? 1 : 0), SSkSegment{});
    uint32_t lowest = joints[0].element, highest = joints[0].element;
    for (const STrackBinding& b : joints) {
        lowest = std::min(lowest, b.element);
        highest = std::max(highest, b.element);
    }
    m_CacheCount = uint32_t(joints.size());
    // Elements 4, 5 and 9 give first element 4 and span 6; a relative binding then writes 0, 1 and
    // 5. The output element count stays at twice the joint count either way, so a relative caller
    // sizes its buffer by the span.
    m_FirstElement = lowest;
    m_ElementSpan = highest - lowest + 1;
    m_OutputElementCount = 2 * jointCount;
    for (size_t k = 0; k < joints.size(); ++k) {
        SSkSegment& s = m_Caches[k];
        s.key = 0;
        s.track = joints[k].track;
        s.element = uint16_t(relative ? joints[k].element - lowest : joints[k].element);
        // The first segment has to be built here: a fresh cache has inverseDuration 0, so Evaluate
        // would get u = 0 for every time, take the all-zero cubic as valid and never rebuild it.
        SetupSegment(s, 0.0f);
    }
    m_WeightCache = -1;
    if (weightTrack >= 0) {
        SSkSegment& s = m_Caches.back();
        s.key = 0;
        s.track = uint16_t(weightTrack);
        s.element = 0;
        SetupSegment(s, 0.0f);
        m_WeightCache = int32_t(m_Caches.size() - 1);
    }
    NoteCoverage();
}

void CSkSampler::BindTracks(const CSkAnimation* animation, unsigned first, unsigned count) {
    if (!Start(animation)) return;
    const unsigned tracks = animation->GetTrackCount();
    // Guards the unsigned subtraction when first lies past the last track. With 10 tracks, first 8
    // and count 4, two caches are bound while the output count stays 4, so elements 2 and 3 are
    // not written by Sample.
    const unsigned available = first < tracks ? tracks - first : 0;
    const unsigned bound = std::min({count, available, 0xFFFFu});
    m_Caches.assign(bound, SSkSegment{});
    for (unsigned k = 0; k < bound; ++k) {
        SSkSegment& s = m_Caches[k];
        s.track = uint16_t(first + k);
        s.element = uint16_t(k);
        SetupSegment(s, 0.0f);
    }
    m_CacheCount = bound;
    m_OutputElementCount = count;
    m_ElementSpan = count;
    m_FirstElement = 0;
    // A weight track gets no special role here: it is sampled into its element like the others,
    // and Sample returns 1.
    m_WeightCache = -1;
    NoteCoverage();
}

void CSkSampler::SetupSegment(SSkSegment& s, float t) const {
    const SSkTrack& track = m_Animation->GetTracks()[s.track];
    const int n = int(track.keyCount);
    if (n <= 0) return;
    const float* T = m_Animation->GetKeyTimes().data() + track.firstKey;
    const SSkKey* K = m_Animation->GetKeys().data() + track.firstKey;
    int i = s.key == kBeforeFirstKey ? -1 : int(s.key);
    if (!(i >= 0 && i < n && T[i] < t && (i + 1 >= n || t < T[i + 1]))) {
        // Time mostly moves on into the next key's span: the one key FindKey would give then, without a search.
        const int next = i + 1;
        // With times 0, 0.5 and 1, a segment at key 0 and t = 0.6 moves to key 1 here. A jump, or
        // a loop restarting at 0, usually needs the search.
        if (next >= 0 && next < n && T[next] <= t && (next + 1 >= n || t < T[next + 1]))
            i = next;
        else
            i = m_Animation->FindKey(t, s.track);
    }

    // Takes the end times apart from the keys because a looping span has one end shifted by a
    // whole unit.
    auto Build = [&](const SSkKey& from, float t0, const SSkKey& to, float t1) {
        const float span = t1 - t0;
        s.t0 = t0;
        // Keys at one time would give an infinite slope; hold the from-key instead.
        s.inverseDuration = span > 0.0f ? 1.0f / span : 1.0f;
        s.key = i < 0 ? kBeforeFirstKey : uint16_t(i);
        for (int c = 0; c < 4; ++c) {
            const float f = from.value[c], g = span > 0.0f ? to.value[c] : f;
            switch (m_Interpolation) {
            case CSkAnimation::Step: s.a[c] = s.b[c] = s.c[c] = 0.0f; s.d[c] = f; break;
            case CSkAnimation::Linear:
                s.a[c] = s.b[c] = 0.0f;
                s.c[c] = g - f;
                s.d[c] = f;
                break;
            case CSkAnimation::Hermite: {
                // Tangents are per unit of time while the cubic runs over u, hence the factor
                // span. At u = 0 the cubic gives f, and at u = 1 the four coefficients add up to
                // g. With f = 0, g = 1 and zero tangents, a = -2 and b = 3, which gives 0.5 at u =
                // 0.5.
                const float G = span * from.tangent[c], H = span * to.tangent[c];
                s.a[c] = 2.0f * (f - g) + G + H;
                s.b[c] = 3.0f * (g - f) - 2.0f * G - H;
                s.c[c] = G;
                s.d[c] = f;
                break;
            }
            default: break;
            }
        }
    };

    // The gap between last and first key is one span across the wrap. With times 0.2 and 0.7, t =
    // 0.9 runs from 0.7 to 1.2 with u = 0.4, and t = 0.1 runs from -0.3 to 0.2 with u = 0.8.
    if (m_AddressMode == CSkAnimation::Loop) {
        if (i < 0)
            Build(K[n - 1], T[n - 1] - 1.0f, K[0], T[0]);
        else if (i + 1 < n)
            Build(K[i], T[i], K[i + 1], T[i + 1]);
        else
            Build(K[n - 1], T[n - 1], K[0], T[0] + 1.0f);
    } else if (m_AddressMode == CSkAnimation::Clamp) {
        if (i >= 0 && i + 1 < n) {
            Build(K[i], T[i], K[i + 1], T[i + 1]);
            return;
        }
        // Outside the keys a Hermite track goes on along the end key's tangent, while Step and
        // Linear stay flat. With a first key at 0.25 and t = 0.1, t0 is -0.75 and u is 0.85, so
        // the result is the key's value minus 0.15 times its tangent.
        const int h = i < 0 ? 0 : n - 1;
        // The hold before the first key ends at that key: starting it one unit early keeps u inside [0, 1)
        // only before it (a hold starting at the key would stay valid past it, for a whole unit of time),
        // and d moves back by c so the value is still K + c·(t − T).
        const float back = i < 0 ? 1.0f : 0.0f;
        s.t0 = T[h] - back;
        s.inverseDuration = 1.0f;
        s.key = i < 0 ? kBeforeFirstKey : uint16_t(i);
        for (int c = 0; c < 4; ++c) {
            s.a[c] = s.b[c] = 0.0f;
            if (m_Interpolation == CSkAnimation::Hermite)
                s.c[c] = K[h].tangent[c];
            else if (m_Interpolation == CSkAnimation::Step || m_Interpolation == CSkAnimation::Linear)
                s.c[c] = 0.0f;
            s.d[c] = K[h].value[c] - back * s.c[c];
        }
    } else {
        AssertFailedMsg("SkSampler", 0, "CSkSampler::SetupSegment", "Unknown address mode in animation.");
    }
}

// Expects t already clamped or wrapped by Sample. The unaligned loads and store are needed because
// neither the segment nor the caller's float array promises 16-byte alignment.
void CSkSampler::Evaluate(SSkSegment& s, float t, float out[4]) {
    float u = (t - s.t0) * s.inverseDuration;
    // The negated form also sends a NaN u to a rebuild. The new u is used without a second test: a
    // clamped track with its only key at 0 gives u = 1 at t = 1, which is still the right point on
    // its line.
    if (!(u >= 0.0f && u < 1.0f)) {
        SetupSegment(s, t);
        u = (t - s.t0) * s.inverseDuration;
    }
    // The four components side by side, each in the order of ((a·u + b)·u + c)·u + d.
    const __m128 U = _mm_set1_ps(u);
    __m128 v = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(s.a), U), _mm_loadu_ps(s.b));
    v = _mm_add_ps(_mm_mul_ps(v, U), _mm_loadu_ps(s.c));
    _mm_storeu_ps(out, _mm_add_ps(_mm_mul_ps(v, U), _mm_loadu_ps(s.d)));
}

float CSkSampler::Sample(SSkPoseElement* out, float t) {
    if (!m_Animation) return 1.0f;
    if (m_AddressMode == CSkAnimation::Clamp)
        t = std::clamp(t, 0.0f, 1.0f);
    else if (m_AddressMode == CSkAnimation::Loop) {
        // fmod keeps the sign: -0.25 stays -0.25 and becomes 0.75 below, while 1 becomes 0.
        t = std::fmod(t, 1.0f);
        // A negative remainder lies before every segment the key search can build: wrap it forward.
        if (t < 0.0f) t += 1.0f;
        // Adding 1 to a tiny negative remainder such as -1e-9 rounds to exactly 1, which is
        // outside the range.
        if (t >= 1.0f) t = 0.0f;
    }
    // Every instance has caches of its own, visited once a frame: fetch ahead of the evaluation.
    constexpr uint32_t kAhead = 12;
    const char* caches = reinterpret_cast<const char*>(m_Caches.data());
    const char* cachesEnd = reinterpret_cast<const char*>(m_Caches.data() + m_CacheCount);
    // Covers the first 12 segments, which the loop below does not fetch because it looks 12 ahead.
    for (const char* p = caches; p < std::min(cachesEnd, caches + kAhead * sizeof(SSkSegment)); p += 64)
        _mm_prefetch(p, _MM_HINT_T0);
    for (uint32_t k = 0; k < m_CacheCount; ++k) {
        const char* ahead = reinterpret_cast<const char*>(&m_Caches[k]) + kAhead * sizeof(SSkSegment);
        if (ahead < cachesEnd) {
            _mm_prefetch(ahead, _MM_HINT_T0);
            // A segment is 80 bytes and spans more than one 64-byte line, so its last byte is
            // fetched as well.
            _mm_prefetch(ahead + sizeof(SSkSegment) - 1, _MM_HINT_T0);
        }
        Evaluate(m_Caches[k], t, out[m_Caches[k].element].v);
    }
    if (m_WeightCache < 0) return 1.0f;
    float weight[4];
    Evaluate(m_Caches[size_t(m_WeightCache)], t, weight);
    return weight[0];
}

void CSkPoseMixer::Clear() {
    m_PoseCount = 0;
    m_ElementCount = 0;
    m_FirstElement = 0;
    m_ElementSpan = 0;
    m_WeightSampler.Reset();
}

// Bakes each library pose that a weight track refers to into m_Poses, m_ElementSpan elements
// apiece, so that Evaluate only has to sample weights. Poses, pose weights and components are
// parallel arrays indexed by the mixer's own pose number, not by the library's.
void CSkPoseMixer::Setup(const CSkAnimation* poses, const CSkAnimation* weights, const CSkSkeleton& skeleton) {
    m_PoseAnimation = poses;
    m_WeightAnimation = weights;
    if (!poses || !weights || poses->GetPoseIds().empty()) {
        Clear();
        return;
    }
    CSkSampler sampler;
    sampler.Bind(poses, skeleton, true);
    m_ElementCount = sampler.GetOutputElementCount();
    m_FirstElement = sampler.GetFirstElement();
    m_ElementSpan = sampler.GetElementSpan();
    m_PoseCount = 0;
    m_Poses.clear();
    m_PoseWeights.clear();
    m_PoseComponents.clear();
    if (m_ElementSpan == 0) {
        m_WeightSampler.Reset();
        return;
    }
    const uint32_t libraryPoses = poses->GetPoseCount();
    // A clamped library has poses at both ends: 5 poses are 0.25 apart, from 0 to 1. In a looping
    // one time 1 is time 0 again, so 4 poses are 0.25 apart and end at 0.75.
    float step = poses->GetAddressMode() == CSkAnimation::Clamp ? 1.0f / (float(libraryPoses) - 1.0f)
                                                          : 1.0f / float(libraryPoses);
    // One pose (or none) has no spacing: its only pose sits at time 0.
    if (!std::isfinite(step) || step < 0.0f) step = 0.0f;
    const std::vector<uint32_t>& ids = poses->GetPoseIds();
    const std::vector<SSkTrack>& tracks = weights->GetTracks();
    for (size_t i = 0; i < tracks.size(); ++i) {
        for (uint32_t j = 0; j < 4; ++j) {
            const uint32_t id = (tracks[i].targetKey >> (8 * j)) & 0xFF;
            for (uint32_t k = 0; k < libraryPoses; ++k) {
                // A library pose beyond the id list counts as id 0. The first pose with a matching
                // id is taken, and an id named by two bytes is baked twice, once for each
                // component.
                const uint32_t poseId = k < ids.size() ? ids[k] : 0;
                if (poseId != id) continue;
                // Must come before the address is taken below, as growing may move the storage.
                // New elements start at zero, which is what an element inside the span without a
                // track keeps.
                m_Poses.resize(size_t(m_PoseCount + 1) * m_ElementSpan);
                m_PoseWeights.push_back(sampler.Sample(&m_Poses[size_t(m_PoseCount) * m_ElementSpan], float(k) * step));
                // Track 2, byte 1 gives 9, which Evaluate splits back into element 2, component 1.
                // This works because the weight sampler is bound from track 0.
                m_PoseComponents.push_back(int32_t(4 * i + j));
                ++m_PoseCount;
                break;
            }
        }
    }
    if (m_PoseCount > 0)
        m_WeightSampler.BindTracks(weights, 0, weights->GetTrackCount());
    else
        m_WeightSampler.Reset();
}

float CSkPoseMixer::Evaluate(SSkPoseElement* out, float time) {
    // Set first so that both early returns report an empty mix.
    m_Empty = true;
    if (m_PoseCount == 0) return 0.0f;
    m_Scratch.assign(m_WeightSampler.GetOutputElementCount(), SSkPoseElement{});
    m_WeightSampler.Sample(m_Scratch.data(), time);
    std::vector<float> w(m_PoseCount);
    float sum = 0.0f;
    for (uint32_t p = 0; p < m_PoseCount; ++p) {
        const uint32_t component = uint32_t(m_PoseComponents[p]);
        w[p] = m_Scratch[component / 4].v[component % 4];
        sum += w[p];
    }
    // Weights that cancel, such as 1 and -1, end here too, before the division and with out
    // untouched.
    if (sum == 0.0f || !std::isfinite(sum)) return 0.0f;
    m_Empty = false;
    for (float& x : w) x /= sum;
    SSkPoseElement* range = out + m_FirstElement;
    // The poses are added up in place, so the range must start at zero. Elements outside the span
    // keep what the caller had in them.
    std::fill(range, range + m_ElementSpan, SSkPoseElement{});
    float result = 0.0f;
    for (uint32_t p = 0; p < m_PoseCount; ++p) {
        if (w[p] == 0.0f) continue;
        const SSkPoseElement* pose = &m_Poses[size_t(p) * m_ElementSpan];
        for (uint32_t e = 0; e < m_ElementSpan; ++e)
            for (int c = 0; c < 4; ++c) range[e].v[c] += w[p] * pose[e].v[c];
        // Sampled weights 1 and 3 become 0.25 and 0.75; with pose weights 1 and 0.5 the result is
        // 0.625.
        result += w[p] * m_PoseWeights[p];
    }
    return result;
}
