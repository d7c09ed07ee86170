#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "MatMatrix43.h"

class CDrwNode;
class CFxNode;
class CSkAnimation;
struct CMatVector3;
struct SFxDescription;

// What the element kinds share: the value conversions of their parameters, the atlas cells of a "Shape", and
// the local transform that the Translate, Rotate and Scale tracks rebuild every frame.
namespace FxElement {
// Toward zero to 32 bits; NaN gives 0 and values past the range saturate.
std::int32_t Truncated(float value);
// floor(value) to 32 bits, saturating as Truncated.
std::int32_t Floored(float value);
// A "Shape" number: toward zero to 64 bits, of which the low 32 bits count.
std::uint32_t ShapeNumber(float value);
// 1 shifted left by the low five bits of the exponent, so a negative exponent is no undefined shift.
std::uint32_t PowerOfTwo(std::int32_t exponent);
// 1 when the value is greater than 0.5.
inline bool Switch(float value) { return value > 0.5f; }

// Ids of the transform channel.
enum ETransformId : std::int32_t { Translate = 0, Rotate = 1, Scale = 2 };
// How an element kind turns with Rotate.
enum ERotation { RotateYZX, RotateYOnly };

// The local transform an element's tracks build. During a frame's update the values gather in the frame and
// reach the draw node once; applied outside an update they act on the node's transform at once.
class CFrame {
public:
    // The per-frame step: from the identity, the element's animated tracks, then the frame into the node.
    void Rebuild(CFxNode& element, CDrwNode& node);
    // Translate, Rotate (turning as RotateYZX) and Scale; false for other ids.
    bool Apply(CDrwNode& node, std::int32_t id, const CMatVector3& value);

    // Translate × the link's translation scale in local axes.
    void Translate(CDrwNode& node, const CMatVector3& value);
    // Turns about the frame's own rows: Y by y, then Z by z, then X by x; or Y only.
    void Rotate(CDrwNode& node, const CMatVector3& value, ERotation rotation);
    // Rows multiplied by x, y, z.
    void Scale(CDrwNode& node, const CMatVector3& value);

private:
    CMatMatrix43& Target(const CDrwNode& node);
    void Commit(CDrwNode& node);

    CMatMatrix43 m_Frame;
    bool m_Gathering = false;
};

// Appends the table entries of the ids to the description's track parameters, in the given order.
void AppendParameters(SFxDescription& description, std::initializer_list<std::int32_t> ids);

// An animation that cannot be read is made all the same and holds nothing.
std::unique_ptr<CSkAnimation> ReadAnimation(const std::string& path);

// The link's translation scale (1 for a node without an effect link).
float TranslationScale(const CDrwNode& node);
}  // namespace FxElement
