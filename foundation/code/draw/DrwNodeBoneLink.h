#pragma once

#include <string>

#include "DrwNode.h"

class CSkSkeletonInstance;

// Attaches a child to a joint of an animated parent: world = L · T(offset) · J · P, with J the joint's world
// matrix in the instance. The instance is not owned and must outlive the link. A joint name the skeleton does
// not know (or whose index lies past its joints, logged) gives joint index −1: the skeleton's root matrix.
class CDrwNodeBoneLink : public CDrwNodeLink {
public:
    CDrwNodeBoneLink(CDrwNode* parent, const CSkSkeletonInstance* instance, const std::string& jointName,
                     const CMatVector3& offset);

    CMatMatrix43 GetWorldTransform(const CMatMatrix43& local) const override;

    int32_t GetJointIndex() const { return m_JointIndex; }
    const CSkSkeletonInstance* GetSkeletonInstance() const { return m_Instance; }

protected:
    // The joint's current world matrix (the model matrix for index −1).
    CMatMatrix43 GetJointTransform() const;

    const CSkSkeletonInstance* m_Instance;
    int32_t m_JointIndex = -1;
};

// The child follows the joint's position in the parent's model space but keeps its own orientation:
// world.R = L.R, world.t = (L.t + offset + J.t) · P.R + P.t.
class CDrwNodeTranslationBoneLink : public CDrwNodeBoneLink {
public:
    using CDrwNodeBoneLink::CDrwNodeBoneLink;
    CMatMatrix43 GetWorldTransform(const CMatMatrix43& local) const override;
};
