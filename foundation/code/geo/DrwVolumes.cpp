#include "DrwVolumes.h"

#include "BaseAssert.h"

namespace {
const CGeoAABox kNoBox;
const CGeoSphere kNoSphere(0.0f, {});

// The sphere of a box about to be kind's. Nodes mostly give their draw and position volumes the same box,
// and every set kind's sphere is that of its box: an equal box's sphere is taken instead of made again.
CGeoSphere VolumeSphereOf(const CGeoAABox& box, int kind, int count, const int32_t* flags,
                          const CGeoAABox* boxes, const CGeoSphere* spheres) {
    for (int k = 0; k < count; ++k)
        if (k != kind && flags[k] && boxes[k] == box) return spheres[k];
    return CGeoSphere(box);
}
}  // namespace

const CGeoAABox& CDrwVolumes::GetBBox(EType kind) const {
    if (!IsSet(kind)) {
        AssertFailed(".\\DrwVolumes.h", __LINE__, "CDrwVolumes::GetBBox");
        if (!IsKind(kind)) return kNoBox;
    }
    return m_Boxes[kind];
}

const CGeoSphere& CDrwVolumes::GetBSphere(EType kind) const {
    if (!IsSet(kind)) {
        AssertFailed(".\\DrwVolumes.h", __LINE__, "CDrwVolumes::GetBSphere");
        if (!IsKind(kind)) return kNoSphere;
    }
    return m_Spheres[kind];
}

void CDrwVolumes::Clear() { *this = CDrwVolumes(); }

void CDrwVolumes::SetBBox(EType kind, const CGeoAABox& box) {
    if (!IsKind(kind)) return;
    m_Spheres[kind] = VolumeSphereOf(box, kind, Count, m_Flags, m_Boxes, m_Spheres);
    m_Flags[kind] = 1;
    m_Boxes[kind] = box;
}

void CDrwVolumes::Merge(const CDrwVolumes& other) {
    for (int k = 0; k < Count; ++k) {
        if (!other.m_Flags[k]) continue;
        if (m_Flags[k]) {
            CGeoAABox grown = m_Boxes[k];
            grown.Add(other.m_Boxes[k]);
            m_Spheres[k] = VolumeSphereOf(grown, k, Count, m_Flags, m_Boxes, m_Spheres);
            m_Boxes[k] = grown;
        } else {
            m_Boxes[k] = other.m_Boxes[k];
            m_Spheres[k] = other.m_Spheres[k];
            m_Flags[k] = 1;
        }
    }
}
