/*
 * Builds an element's local transform from its tracks and converts track values to integers.
 * Rebuild starts a fresh frame, lets the element's tracks add to it and hands the node the result
 * once. Translate, Rotate and Scale each work between Target and Commit, which consult m_Gathering
 * to choose between the gathered frame and the node's current transform.
 */
#include "FxElementFrame.h"

#include <cmath>

#include "BaseStreamException.h"
#include "DrwNode.h"
#include "FxNode.h"
#include "FxNodeLink.h"
#include "MatScalar.h"
#include "MatVector3.h"
#include "SkAnimation.h"

namespace FxElement {

std::int32_t Truncated(float value) { return MatTruncClamped<std::int32_t>(double(value)); }

// Differs from Truncated below zero: -0.5 gives -1 here and 0 there.
std::int32_t Floored(float value) { return MatTruncClamped<std::int32_t>(std::floor(double(value))); }

std::uint32_t ShapeNumber(float value) {
    // Going through 64 bits lets negatives wrap: -1 becomes 4294967295 instead of being clamped.
    return static_cast<std::uint32_t>(MatTruncClamped<std::int64_t>(double(value)));
}

std::uint32_t PowerOfTwo(std::int32_t exponent) {
    // Exponent 33 masks to 1 and gives 2; -1 masks to 31 and gives 2147483648.
    return std::uint32_t(1) << (static_cast<std::uint32_t>(exponent) & 31u);
}

std::unique_ptr<CSkAnimation> ReadAnimation(const std::string& path) {
    // Only stream errors turn into an empty animation; other exceptions reach the caller.
    try {
        return std::make_unique<CSkAnimation>(path);
    } catch (const CBaseStreamException&) {
        return std::make_unique<CSkAnimation>();
    }
}

float TranslationScale(const CDrwNode& node) {
    // The cast yields null both for a missing link and for one of another type.
    const auto* link = dynamic_cast<const CFxNodeLink*>(node.GetLink());
    return link ? link->GetTranslationScale() : 1.0f;
}

void AppendParameters(SFxDescription& description, std::initializer_list<std::int32_t> ids) {
    for (std::int32_t id : ids) CFxNode::AppendParameter(description.trackParameters, id);
}

void CFrame::Rebuild(CFxNode& element, CDrwNode& node) {
    // Without the reset each frame's values would pile onto the last frame's. Animated tracks run
    // in ascending id order, so translation comes first, then rotation, then scale.
    m_Frame = CMatMatrix43();
    m_Gathering = true;
    element.ApplyTracks();
    m_Gathering = false;
    node.SetTransform(m_Frame);
}

bool CFrame::Apply(CDrwNode& node, std::int32_t id, const CMatVector3& value) {
    switch (id) {
        case FxElement::Translate:
            this->Translate(node, value);
            return true;
        case FxElement::Rotate:
            this->Rotate(node, value, RotateYZX);
            return true;
        case FxElement::Scale:
            this->Scale(node, value);
            return true;
        default:
            return false;
    }
}

CMatMatrix43& CFrame::Target(const CDrwNode& node) {
    // Outside a rebuild the node's own transform is loaded first, so the change adds to it.
    if (!m_Gathering) m_Frame = node.GetLocalTransform();
    return m_Frame;
}

void CFrame::Commit(CDrwNode& node) {
    if (!m_Gathering) node.SetTransform(m_Frame);
}

void CFrame::Translate(CDrwNode& node, const CMatVector3& value) {
    Target(node).TranslateLocal(value * TranslationScale(node));
    Commit(node);
}

void CFrame::Rotate(CDrwNode& node, const CMatVector3& value, ERotation rotation) {
    CMatMatrix43& frame = Target(node);
    // Each axis is read after the turns before it, so changing the order of these calls changes
    // the result.
    frame.RotateAxis(frame.GetRow(1), value.y);
    if (rotation == RotateYZX) {
        frame.RotateAxis(frame.GetRow(2), value.z);
        frame.RotateAxis(frame.GetRow(0), value.x);
    }
    Commit(node);
}

void CFrame::Scale(CDrwNode& node, const CMatVector3& value) {
    CMatMatrix43& frame = Target(node);
    frame.SetRow(0, frame.GetRow(0) * value.x);
    frame.SetRow(1, frame.GetRow(1) * value.y);
    frame.SetRow(2, frame.GetRow(2) * value.z);
    Commit(node);
}

}  // namespace FxElement
