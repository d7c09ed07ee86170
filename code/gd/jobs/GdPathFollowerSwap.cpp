/*
 * Two per-update movement steps for figures, both leaning on the base follower for the goal, the
 * radius and the common record. One hands the whole movement to the base's glide. The other works
 * out a candidate position, tests it, commits it and then looks around for crowding. Their saved
 * records are the base part followed by one version byte, so the stream constructors read in that
 * same order.
 */
#include "GdPathFollowerSwap.h"

#include <string>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdPathFollowerMath.h"

namespace fmath = GdFollowerMath;

namespace {
constexpr uint8_t kSwapKindVersion = 1;
constexpr float kCrowdingMargin = 0.7f;

// The byte has to be consumed although its value is dropped, or whatever follows in the stream
// would be read one byte early.
void ReadKindVersion(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
}

}  // namespace

// --- swap ---

CGdPathFollowerSwap::CGdPathFollowerSwap(CGdFigure& figure, CBaseStreamInput& in) : CGdPathFollowerBase(figure, in) {
    ReadKindVersion(in);
}

int32_t CGdPathFollowerSwap::Update() {
    m_Figure->ClearFlags(FIGURE_WAITING | FIGURE_TURNING);
    RefreshRadius();
    return GlideToWorldPosition() ? 1 : 0;
}

void CGdPathFollowerSwap::Crc(CBaseStreamOutput& checksum) const {
    CrcWithKind(checksum, SWAP);
}

void CGdPathFollowerSwap::Save(CBaseStreamOutput& out) const {
    SaveWithKind(out, SWAP);
    out << kSwapKindVersion;
}

void CGdPathFollowerSwap::DebugDump(CBaseStreamTextOutput& out) const {
    DumpWithKind(out, "CGdPathFollowerSwap", SWAP, {});
}

// --- step aside ---

CGdPathFollowerStepAside::CGdPathFollowerStepAside(CGdFigure& figure, CBaseStreamInput& in)
    : CGdPathFollowerBase(figure, in) {
    ReadKindVersion(in);
}

int32_t CGdPathFollowerStepAside::Update() {
    RefreshRadius();
    m_Figure->ClearFlags(FIGURE_WAITING | FIGURE_TURNING);
    float newSpeed = 0.0f;
    // A step is a tenth of the speed: 2.0 with a modifier of 1.5 gives 0.3. The call to
    // SetWalkSpeed below multiplies by 10 again to get back to speed units.
    const float walk = float(double(m_Figure->GetWalkSpeedWalk()) * m_Figure->GetWalkSpeedModifier() * 0.1);
    const float step = AdjustSpeed(walk, newSpeed);
    const CMatVector2 position = WorldPos2();
    const CMatVector2 p = fmath::Add(position, fmath::Scale(m_Goal.GetNormalized(), step));
    // All tests run on the candidate point before anything is moved, so a result of 3 leaves
    // position, heading and walk speed untouched.
    if (!IsInsideWorldMargin(p) || !IsCellFree(p)) {
        m_Figure->AddFlags(FIGURE_WAITING);
        return 3;
    }
    CollectNeighbours();
    if (IsBlockedByNeighbour(p, m_Goal, 1)) {
        m_Figure->AddFlags(FIGURE_WAITING);
        return 3;
    }
    m_Figure->SetWalkSpeed(float(double(step) * 10.0), false);
    SetHeading(HeadingOfDirection(m_Goal));
    // The ground vector's y is the world's z; the height is carried over unchanged.
    m_Figure->SetPosition(CMatVector3(p.x, m_Figure->GetWorldPosition().y, p.y));

    // Walking figures are passing by: only standing ones keep the figure stepping.
    const uint32_t layer = m_Figure->GetFigureFlags() & FIGURE_FLYING;
    CGdEntityQuery query(p, kNeighbourRange, uint64_t(1) << CGdEntity::CATEGORY_FIGURE);
    while (CGdEntityPositioned* entity = query.Next()) {
        const auto* other = dynamic_cast<const CGdFigure*>(entity);
        if (!other || other == m_Figure || (other->GetFigureFlags() & FIGURE_FLYING) != layer ||
            (other->GetFigureFlags() & FIGURE_GOTO_JOB) != 0 || !other->IsAlive()) {
            continue;
        }
        // Measured from the new position, and a single crowding figure is enough to ask for
        // another step.
        if (fmath::Distance(p, fmath::Ground(other->GetWorldPosition())) <
            m_Radius + other->GetCollisionRadius() + kCrowdingMargin) {
            return 0;
        }
    }
    return 1;
}

void CGdPathFollowerStepAside::Crc(CBaseStreamOutput& checksum) const {
    CrcWithKind(checksum, STEP_ASIDE);
}

void CGdPathFollowerStepAside::Save(CBaseStreamOutput& out) const {
    SaveWithKind(out, STEP_ASIDE);
    out << kSwapKindVersion;
}

void CGdPathFollowerStepAside::DebugDump(CBaseStreamTextOutput& out) const {
    DumpWithKind(out, "CGdPathFollowerStepAside", STEP_ASIDE, {});
}
