#pragma once

#include <memory>
#include <string>

#include "BaseMemoryStream.h"
#include "FmtDrsFile.h"
#include "FmtSkaFile.h"
#include "SkAnimation.h"
#include "SkSkeleton.h"

// Skeletons and animations read from the tools/formats writers' bytes.
inline std::unique_ptr<CSkSkeleton> SkTestSkeleton(const FmtSkeleton& skeleton) {
    const std::string bytes = FmtSkeletonBlob(skeleton);
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), true);
    return std::make_unique<CSkSkeleton>(in);
}

inline std::unique_ptr<CSkAnimation> SkTestAnimation(const FmtSka& ska) {
    const std::string bytes = FmtSkaBody(ska);
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), true);
    return std::make_unique<CSkAnimation>(in);
}

// A joint at (x, y, z) in the skeleton's frame: its skeleton matrix is the inverse bind transform.
inline FmtSkeletonJoint SkTestJoint(int32_t parent, uint32_t record, float x, float y, float z) {
    FmtSkeletonJoint j;
    j.parent = parent;
    j.record = record;
    j.rows = {1, 0, 0, 0, 1, 0, 0, 0, 1, -x, -y, -z};
    return j;
}

// A track of one joint name over the keys [first, first + count).
inline FmtSkaTrack SkTestTrack(const std::string& joint, uint32_t slot, uint32_t first, uint32_t count) {
    return FmtSkaTrack{first, count, slot, FmtCrc32(joint)};
}
