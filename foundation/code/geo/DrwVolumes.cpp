#include "DrwVolumes.h"

#include "BaseAssert.h"

namespace {
const CGeoAABox kNoBox;
const CGeoSphere kNoSphere(0.0f, {});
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
    m_Flags[kind] = 1;
    m_Boxes[kind] = box;
    m_Spheres[kind] = CGeoSphere(box);
}

void CDrwVolumes::Merge(const CDrwVolumes& other) {
    for (int k = 0; k < Count; ++k) {
        if (!other.m_Flags[k]) continue;
        if (m_Flags[k]) {
            m_Boxes[k].Add(other.m_Boxes[k]);
            m_Spheres[k] = CGeoSphere(m_Boxes[k]);
        } else {
            m_Boxes[k] = other.m_Boxes[k];
            m_Spheres[k] = other.m_Spheres[k];
            m_Flags[k] = 1;
        }
    }
}
