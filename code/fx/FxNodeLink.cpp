/*
 * Computes where an effect element sits when it is attached to joints, other nodes or the ground
 * instead of simply to its parent. The Resolve methods turn slot names into joint indices and set
 * flags from the parent's effect context. GetWorldTransform then picks a base matrix, adjusts it
 * according to those flags and applies the local matrix before it.
 */
#include "FxNodeLink.h"

#include "FxContext.h"
#include "FxNode.h"
#include "GeoHeightField.h"
#include "SkSkeleton.h"
#include "SkSkeletonInstance.h"

namespace {
// A first, then B.
CMatMatrix43 FxLinkThen(const CMatMatrix43& a, const CMatMatrix43& b) { return b * a; }

// Gives -1 when there is no skeleton or when the instance has too few joints: index 35 is rejected
// if the instance holds only 30.
int32_t FxLinkFindJoint(const CSkSkeletonInstance& instance, const std::string& name) {
    const CSkSkeleton* skeleton = instance.GetSkeleton();
    const int32_t joint = skeleton ? skeleton->FindJoint(name) : -1;
    return joint < int32_t(instance.GetJointCount()) ? joint : -1;
}

// The joint's matrix then `base`. An index the instance has no matrix for (a link resolved before the
// context had this skeleton) leaves the base as it is.
CMatMatrix43 FxLinkJointThen(const CSkSkeletonInstance& instance, int32_t joint, const CMatMatrix43& base) {
    if (joint >= int32_t(instance.GetJointCount())) return base;
    return FxLinkThen(instance.GetJointTransform(joint), base);
}
}  // namespace

CFxNodeLink::CFxNodeLink(CDrwNode* parent, const std::string& slot, int32_t flags, const std::string& destinationSlot,
                         const std::string& nodeName, const std::string& slotAsWritten,
                         const std::string& destinationSlotAsWritten)
    : CDrwNodeLink(parent, CMatVector3()), m_Flags(flags) {
    ResolveSourceSlot(slot, slotAsWritten);
    ResolveDestinationSlot(destinationSlot, destinationSlotAsWritten);
    // Comes last because a node joint that is found clears the flags set by the two slots.
    ResolveNode(nodeName);
}

const SFxContext* CFxNodeLink::GetContext() const {
    // A cross-cast: the parent is held as a draw node and counts as an effect only if it also
    // derives from CFxNode. Otherwise the context is null and names stay unresolved.
    const CFxNode* effect = dynamic_cast<const CFxNode*>(m_Parent);
    return effect ? effect->GetContext() : nullptr;
}

// A joint that is found switches FlagSource on. A failed lookup stores -1 and leaves the flags as
// passed in, so GetWorldTransform can still use the source node without a joint.
void CFxNodeLink::ResolveSourceSlot(const std::string& slot, const std::string& slotAsWritten) {
    m_Slot = slot;
    m_SlotAsWritten = slotAsWritten;
    m_SourceJoint = 0;
    const SFxContext* context = GetContext();
    if (context && context->sourceSkeleton && !slot.empty()) {
        m_SourceJoint = FxLinkFindJoint(*context->sourceSkeleton, slot);
        if (m_SourceJoint >= 0) m_Flags |= FlagSource;
    }
}

void CFxNodeLink::ResolveDestinationSlot(const std::string& slot, const std::string& slotAsWritten) {
    m_DestinationSlot = slot;
    m_DestinationSlotAsWritten = slotAsWritten;
    m_DestinationJoint = 0;
    const SFxContext* context = GetContext();
    if (context && context->destinationSkeleton && !slot.empty()) {
        m_DestinationJoint = FxLinkFindJoint(*context->destinationSkeleton, slot);
        if (m_DestinationJoint >= 0) m_Flags |= FlagDestination;
    }
}

void CFxNodeLink::ResolveNode(const std::string& nodeName) {
    m_NodeName = nodeName;
    m_OwnJoint = 0;
    const SFxContext* context = GetContext();
    if (context && context->ownSkeleton && !nodeName.empty()) {
        m_OwnJoint = FxLinkFindJoint(*context->ownSkeleton, nodeName);
        if (m_OwnJoint >= 0) m_Flags = 0;  // the element simply follows that joint
    }
}

CMatMatrix43 CFxNodeLink::GetWorldTransform(const CMatMatrix43& local) const {
    // Reset on each call, so only a successful aim leaves a value other than 1.
    m_TranslationScale = 1.0f;
    const CMatMatrix43& world = m_Parent->GetWorldTransform();
    if (m_Flags == 0 && m_NodeName.empty()) return FxLinkThen(local, world);
    static const SFxContext kNoContext;
    const SFxContext* found = GetContext();
    const SFxContext& context = found ? *found : kNoContext;

    CMatMatrix43 base;
    if ((m_Flags & FlagSource) && context.sourceNode) {
        base = context.sourceNode->GetWorldTransform();
        if (m_SourceJoint >= 0 && context.sourceSkeleton)
            base = FxLinkJointThen(*context.sourceSkeleton, m_SourceJoint, base);
    } else {
        base = world;
        if (m_OwnJoint >= 0 && context.ownSkeleton) base = FxLinkJointThen(*context.ownSkeleton, m_OwnJoint, world);
    }

    // Keeps x and z and replaces the height. The inverse cell sizes convert world coordinates into
    // the field's cell units.
    if ((m_Flags & FlagFloor) && context.heightField) {
        const CGeoHeightField& field = *context.heightField;
        base.t.y = field.GetHeight(base.t.x * field.GetInvCellSizeX(), base.t.z * field.GetInvCellSizeZ());
    }

    if ((m_Flags & (FlagSpan | FlagAim)) && context.destinationNode) {
        CMatMatrix43 target = context.destinationNode->GetWorldTransform();
        if (m_DestinationJoint >= 0 && context.destinationSkeleton) {
            if (m_DestinationJoint == 0)
                m_DestinationJoint = FxLinkFindJoint(*context.destinationSkeleton, m_DestinationSlot);
            target = FxLinkJointThen(*context.destinationSkeleton, m_DestinationJoint, target);
        }
        const CMatVector3 from = base.t, to = target.t;
        if (to.x != from.x && to.z != from.z) {
            // Builds axes whose third row points at the target. From (0,0,0) to (3,0,4), forward
            // is (0.6,0,0.8) and side is (0.8,0,-0.6). Aim keeps unit axes and stores the distance
            // 5 in m_TranslationScale; span stretches the third row to (3,0,4), so local (0,0,1)
            // lands on the target. Aim wins if both flags are set.
            const CMatVector3 up(0.0f, 1.0f, 0.0f);
            const CMatVector3 forward = (to - from).GetNormalized();
            const CMatVector3 side = up.Cross(forward).GetNormalized();
            base.SetRows(side, forward.Cross(side), forward);
            base.t = from;
            if (m_Flags & FlagAim)
                m_TranslationScale = from.Distance(to);
            else
                base.SetRow(2, forward * (to - from).Dot(forward));
        }
    } else if (m_Flags & FlagWorld) {
        // Drops the base's rotation but keeps its scale: each column of the local matrix is
        // multiplied by the length of the matching base row. The position still goes through the
        // full base.
        CMatMatrix43 result = local;
        const float lengths[3] = {base.GetRow(0).Length(), base.GetRow(1).Length(), base.GetRow(2).Length()};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) result.m[r][c] = local.m[r][c] * lengths[c];
        result.t = base.TransformPoint(local.t);
        return result;
    } else if (m_Flags & FlagNode) {
        // Orientation and scale come from the parent, and only the position from the base found
        // above.
        const CMatVector3 position = base.t;
        base = world;
        base.t = position;
    }
    return FxLinkThen(local, base);
}
