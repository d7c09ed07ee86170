/*
 * Places a child relative to an animated joint of its parent. The joint is looked up by name once,
 * at construction, and its matrix is read anew for each world transform, so the child follows the
 * animation whenever its tree is updated.
 */
#include "DrwNodeBoneLink.h"

#include "DbgLogger.h"
#include "SkSkeleton.h"
#include "SkSkeletonInstance.h"

CDrwNodeBoneLink::CDrwNodeBoneLink(CDrwNode* parent, const CSkSkeletonInstance* instance, const std::string& jointName,
                                   const CMatVector3& offset)
    : CDrwNodeLink(parent, offset), m_Instance(instance) {
    if (!instance || !instance->GetSkeleton()) return;
    m_JointIndex = instance->GetSkeleton()->FindJoint(jointName);
    // The instance's matrices are indexed by it without a bound.
    if (m_JointIndex >= int32_t(instance->GetJointCount())) {
        CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_WARN, "DSP",
                                            "CDrwNodeBoneLink: joint \"%s\" has index %d past the skeleton's %u "
                                            "joints; the link follows the root",
                                            jointName.c_str(), m_JointIndex, instance->GetJointCount());
        m_JointIndex = -1;
    }
}

CMatMatrix43 CDrwNodeBoneLink::GetJointTransform() const {
    return m_Instance ? m_Instance->GetJointTransform(m_JointIndex) : CMatMatrix43();
}

CMatMatrix43 CDrwNodeBoneLink::GetWorldTransform(const CMatMatrix43& local) const {
    CMatMatrix43 moved = local;
    moved.t = local.t + m_Offset;
    // Applied from right to left: the offset lies in the joint's space and therefore turns with
    // the joint.
    return m_Parent->GetWorldTransform() * (GetJointTransform() * moved);
}

CMatMatrix43 CDrwNodeTranslationBoneLink::GetWorldTransform(const CMatMatrix43& local) const {
    const CMatMatrix43& parent = m_Parent->GetWorldTransform();
    CMatMatrix43 world = local;
    // Only the joint's position is used, so the offset turns with the parent but not with the
    // joint. Joint (0,2,0) plus offset (0,1,0) puts (0,3,0) through the parent's transform.
    world.t = parent.TransformPoint(local.t + m_Offset + GetJointTransform().t);
    return world;
}
