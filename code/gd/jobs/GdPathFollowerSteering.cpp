// Local steering and speed control of the path followers: the candidate fan, free steps, the step length,
// the move itself and the ways out of a blocked step (best candidate, swap, turn, squirm).
#include <algorithm>
#include <cmath>

#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdJob.h"
#include "GdJobChain.h"
#include "GdJobManager.h"
#include "GdPathFollowerBase.h"
#include "GdPathFollowerMath.h"
#include "GdPathManager.h"
#include "GdQueries.h"

namespace fmath = GdFollowerMath;

namespace {
constexpr float kOneDegree = 0.017453292f;
// About 5 degrees. 72 steps make 6.278, just short of a full turn of 6.283, and 73 make 6.366, so
// kMaxSweepProbes lets one sweep go right round.
constexpr float kSweepStep = 0.0872f;
constexpr uint32_t kMaxSweepProbes = 73;
// Move takes a candidate at once when this many steps are free.
constexpr uint32_t kLookAheadSteps = 9;
constexpr uint64_t kFollowerFigureMask = uint64_t(1) << CGdEntity::CATEGORY_FIGURE;

// Keeps just the flying bit. CollectNeighbours compares it, so flyers and walkers do not block one
// another.
uint32_t FollowerLayerOf(const CGdFigure& figure) {
    return figure.GetFigureFlags() & CGdPathFollowerBase::FIGURE_FLYING;
}
}  // namespace

bool CGdPathFollowerBase::IsAngleInArc(float angle, float centre, float halfWidth) {
    float lower = centre - halfWidth;
    if (lower < 0.0f) lower += fmath::kTwoPi;
    float upper = centre + halfWidth;
    if (upper > fmath::kTwoPi) upper -= fmath::kTwoPi;
    return angle >= lower && angle <= upper;
}

// The order matters: BuildCandidates may set m_Turn after the reset, the neighbours must be known
// before candidates are evaluated, and the step length depends on leadsOn. In other states than
// the two tested below nothing is moved and 0 is returned.
int32_t CGdPathFollowerBase::MoveStep() {
    m_FigureBlocking = 0;
    m_Finished = 0;
    m_Turn = 0;
    m_Swap = 0;
    m_BlockingFigureID = 0;
    const bool leadsOn = BuildCandidates();
    CollectNeighbours();
    const float step = ComputeStepLength(leadsOn);
    if (m_State == STATE_NEXT_LEG || m_State == STATE_MOVING) return Move(step, leadsOn);
    return 0;
}

bool CGdPathFollowerBase::BuildCandidates() {
    m_Candidates.clear();
    const CMatVector2 position = WorldPos2();
    CMatVector2 desired;
    CMatVector2 second;
    // The look-ahead uses index 2, so with fewer than three fine points both directions aim at the
    // current way point.
    if (m_WayPointsLLP.size() < 3) {
        desired = second = fmath::UnitTowards(position, m_WayPointLLP.WorldPos);
    } else if (m_Flying) {
        // Nothing on the ground is in a flyer's way: no line tests.
        desired = fmath::UnitTowards(position, m_WayPointLLP.WorldPos);
        second = fmath::UnitTowards(position, m_WayPointsLLP[2].WorldPos);
    } else {
        const CGdPathManager& paths = CGdPathManager::GetInstance();
        const CPathSector* sector = paths.GetSectorAt(position);
        const CMatVector2& one = m_WayPointsLLP[1].WorldPos;
        const CMatVector2& two = m_WayPointsLLP[2].WorldPos;
        // The current way point is preferred, then the point at index 2 as a short cut. When
        // neither line is free, the point at index 1 serves as both directions.
        if (paths.IsLineFree(position, m_WayPointLLP.WorldPos, m_RadiusType, sector)) {
            desired = fmath::UnitTowards(position, m_WayPointLLP.WorldPos);
            second = fmath::UnitTowards(position, two);
        } else if (paths.IsLineFree(position, two, m_RadiusType, sector)) {
            desired = fmath::UnitTowards(position, two);
            second = fmath::UnitTowards(position, one);
        } else {
            desired = second = fmath::UnitTowards(position, one);
        }
    }
    const float wanted = HeadingOfDirection(desired);
    const float heading = m_Figure->GetAngle().y;
    // Two fan steps to either side add up to the rotation speed times 0.1, the same turn
    // FindEscapeHeading allows. A rotation speed of 2 gives steps of 0.1 and a fan of 0.2 each
    // way.
    const float fanStep = float(double(m_Figure->GetRotationSpeed()) * 0.05);
    bool aligned = false;
    bool anyLeadsOn = false;

    auto add = [&](const CMatVector2& direction) {
        SCandidate candidate;
        candidate.Direction = direction;
        // The score falls as the direction turns away from the desired one and is negative when it
        // points backwards. Standing exactly on the aim gives a zero vector, so fan candidates
        // score 0 and do not lead on.
        candidate.Score = fmath::Dot(direction, desired);
        candidate.LeadsOn = candidate.Score > 0.0f && fmath::Dot(direction, second) > 0.0f;
        anyLeadsOn = anyLeadsOn || candidate.LeadsOn != 0;
        m_Candidates.push_back(candidate);
    };
    // A fan angle close to the wanted heading is snapped onto it, once.
    auto fanDirection = [&](float angle) {
        // Snapping lets the figure walk the exact line instead of one up to a degree off. The
        // aligned flag also keeps the same direction from being added again as the extra wish
        // candidate.
        if (!aligned && IsAngleInArc(wanted, angle, kOneDegree)) {
            aligned = true;
            return DirectionOfHeading(wanted);
        }
        return DirectionOfHeading(angle);
    };

    add(fanDirection(heading));
    float rightMax = heading;
    for (int k = 1; k <= 2; ++k) {
        float angle = heading + float(k) * fanStep;
        if (angle > fmath::kTwoPi) angle -= fmath::kTwoPi;
        add(fanDirection(angle));
        rightMax = angle;
    }
    float leftMax = heading;
    for (int k = 1; k <= 2; ++k) {
        float angle = heading - float(k) * fanStep;
        if (angle < 0.0f) angle += fmath::kTwoPi;
        add(fanDirection(angle));
        leftMax = angle;
    }

    SCandidate wish;
    wish.Direction = DirectionOfHeading(wanted);
    wish.Score = fmath::Dot(wish.Direction, desired);
    wish.LeadsOn = fmath::Dot(wish.Direction, second) > 0.0f;
    // If rightMax is below leftMax, the fan crosses zero and the outside is the gap between them.
    // Heading 0.1 with fan steps of 0.1 gives 0.3 and about 6.18, so a wanted heading of 3 is
    // outside and 6.25 is inside.
    const bool outside = rightMax >= leftMax ? (wanted > rightMax || wanted < leftMax)
                                             : (rightMax < wanted && wanted < leftMax);
    // OnBlocked reads m_Turn to turn on the spot. While squirming it stays 0, so the escape
    // heading is not turned back straight away.
    if (m_Squirm == 0 && outside) {
        m_Turn = 1;
    } else if (!outside && wanted != rightMax && wanted != leftMax && anyLeadsOn && !aligned) {
        m_Candidates.push_back(wish);
    }
    // Candidates that lead on come first, then the higher score. The sort is stable, so equal
    // candidates keep the order in which they were added, straight ahead first.
    std::stable_sort(m_Candidates.begin(), m_Candidates.end(), [](const SCandidate& a, const SCandidate& b) {
        if ((a.LeadsOn != 0) != (b.LeadsOn != 0)) return a.LeadsOn != 0;
        return a.Score > b.Score;
    });
    return anyLeadsOn;
}

// Rebuilt on each MoveStep, because the entries hold plain pointers and the headings of this
// moment.
void CGdPathFollowerBase::CollectNeighbours() {
    m_Neighbours.clear();
    const uint32_t layer = FollowerLayerOf(*m_Figure);
    CGdEntityQuery query(m_Figure->GetWorldPosition(), kNeighbourRange, kFollowerFigureMask);
    while (CGdEntityPositioned* entity = query.Next()) {
        auto* other = dynamic_cast<CGdFigure*>(entity);
        if (!other || other == m_Figure || !other->IsAlive() || FollowerLayerOf(*other) != layer) continue;
        m_Neighbours.push_back(SNeighbour{other, DirectionOfHeading(other->GetAngle().y)});
    }
}

// A stepsAhead of 1 tests where neighbours stand now and records the blocker. Higher values test
// where they will be by then, and 0 tests the present position without recording anything. A zero
// direction includes neighbours on all sides.
bool CGdPathFollowerBase::IsBlockedByNeighbour(const CMatVector2& point, const CMatVector2& direction,
                                               uint32_t stepsAhead) {
    const CMatVector2 own = WorldPos2();
    const bool anyDirection = IsZeroVector2(direction);
    const float ownSq = m_Radius * m_Radius;
    for (const SNeighbour& neighbour : m_Neighbours) {
        const CMatVector2 at = fmath::Ground(neighbour.Figure->GetWorldPosition());
        // Figures behind the move do not block it.
        if (!anyDirection && fmath::Dot(direction, fmath::UnitTowards(own, at)) < 0.0f) continue;
        const float r = neighbour.Figure->GetCollisionRadius();
        if (stepsAhead == 1) {
            // Compares squares, without a root. Two radii of 0.5 give 0.25 + 0.25 = 0.5, so the
            // point is blocked below a distance of about 0.71, less than the summed radii of 1.
            if (fmath::LengthSq(fmath::Sub(point, at)) < r * r + ownSq) {
                m_FigureBlocking = 1;
                if (m_BlockingFigureID == 0) m_BlockingFigureID = neighbour.Figure->GetID();
                return true;
            }
            continue;
        }
        // A neighbour with speed 3 is expected 1.2 further along its heading at step 4.
        const float ahead = float(double(stepsAhead) * neighbour.Figure->GetWalkSpeedCurrent() * 0.1);
        const CMatVector2 expected = fmath::Add(at, fmath::Scale(neighbour.Direction, ahead));
        if (fmath::LengthSq(fmath::Sub(point, expected)) < r * r + ownSq) return true;
    }
    return false;
}

float CGdPathFollowerBase::AdjustSpeed(float desired, float& newSpeed) const {
    const float current = float(double(m_Figure->GetWalkSpeedCurrent()) * 0.1);
    const float a = float(double(m_Figure->GetAcceleration()) * 0.1);
    // Braking is twice as strong as accelerating.
    if (desired < current) {
        newSpeed = std::max(desired, current - 2.0f * a);
    } else {
        newSpeed = std::min(desired, current + a);
    }
    const float step = (newSpeed + current) * 0.5f;
    return step < 0.0001f ? 0.0f : step;
}

// Without a job chain or a current job the walking speed applies.
float CGdPathFollowerBase::MaxStepLength() const {
    bool run = false;
    if (const CGdJobChain* chain = m_Figure->GetJobManager().GetCurrentJobChain()) {
        if (const CGdJob* job = chain->GetCurrentJob()) run = job->GetRunMode() != 0;
    }
    const float top = run ? m_Figure->GetWalkSpeedRun() : m_Figure->GetWalkSpeedWalk();
    return float(double(top) * m_Figure->GetWalkSpeedModifier() * 0.1);
}

float CGdPathFollowerBase::ComputeStepLength(bool leadsOn) {
    const float a = float(double(m_Figure->GetAcceleration()) * 0.1);
    const float b = 2.0f * a;
    const float d = GetDistanceToLLPWaypoint();
    const float current = float(double(m_Figure->GetWalkSpeedCurrent()) * 0.1);
    const float top = MaxStepLength();
    const float v = std::min(top, current + a);
    // Off course, the figure slows to half its current speed, but not below one braking step.
    if (!leadsOn) return std::max(current * 0.5f, b);
    // Half the current step would already overshoot the way point, so the speed is cut to fit the
    // rest and no further step is asked for.
    if (current * 0.5f > d) {
        m_Figure->SetWalkSpeed(float(double(d) * 0.5 * 10.0), false);
        return 0.0f;
    }
    const float room = d - current * 0.5f;
    float step = v;
    if (b <= 0.0f) {
        // Without braking the loops below would never end: walk at most to the waypoint.
        step = std::min(d, top);
    } else {
        uint32_t n = 0;
        // Counts the steps needed to brake from v to a stop: 0.5 with b = 0.2 goes 0.5, 0.3, 0.1,
        // so n is 3. As long as v times n fits into the room, full speed is kept.
        for (float x = v; x > 0.0f; x -= b) ++n;
        if (v * float(n) > room) {
            float x = current;
            uint32_t m = 0;
            float braking = 0.0f;
            // Sums the way covered if braking starts now. From 0.5 with b = 0.2 the steps are 0.3
            // and 0.1, so braking is 0.4 and m is 2.
            while (x > b) {
                x -= b;
                braking += x;
                ++m;
            }
            if (braking >= room) return 0.0f;
            const float e = room - braking;
            uint32_t k = 0;
            uint32_t t = 0;
            // Spreads the spare way e over the braking steps. With m = 2, b = 0.2 and e = 0.9, one
            // round gives k = 1 and m = 3, and the step becomes 0.2 + 0.7 / 3, about 0.43. Because
            // e is above 0 here, a start with m = 0 enters the loop at least once, so the division
            // below has m of at least 1.
            while (e > float(t + m) * b) {
                t += m;
                ++m;
                ++k;
            }
            step = float(k) * b + (e - float(k) * b) / float(m);
        }
    }
    if (step > 0.0f && d > kArrivalDistance) {
        const CMatVector2 towards = fmath::UnitTowards(WorldPos2(), m_WayPointLLP.WorldPos);
        const float c = fmath::Dot(towards, DirectionOfHeading(m_Figure->GetAngle().y));
        // Heading straight at the way point needs no turning limit, and the sine would be close to
        // 0.
        if (2.0f * std::fabs(c - 1.0f) <= std::fabs(c + 1.0f) * kEpsilon) return step;
        // Rounding can push c past ±1: keep the root real.
        const float sine = std::sqrt(std::max(1.0f - c * c, kEpsilon));
        // The arc through a point at distance d has the radius d / (2 * sine). Limiting the step
        // to that radius times the turn per step keeps the figure from circling the way point.
        // Rotation speed 3, d = 1 and a right angle give 0.15.
        const float limit = float(double(m_Figure->GetRotationSpeed()) * 0.1 * d / (2.0 * sine));
        return std::min(step, limit);
    }
    return step;
}

float CGdPathFollowerBase::ComputeRangeStepLength(bool leadsOn, bool figureBonus) {
    const float a = float(double(m_Figure->GetAcceleration()) * 0.1);
    const float d = fmath::Distance(WorldPos2(), m_WayPointLLP.WorldPos);
    const float current = float(double(m_Figure->GetWalkSpeedCurrent()) * 0.1);
    float top = MaxStepLength();
    if (figureBonus && m_Target.Ref.Category == CGdEntity::CATEGORY_FIGURE) top = top * 1.2f;
    const float v = std::min(current + a, top);
    if (!leadsOn) return top * 0.5f;
    if (d < current * 0.5f) {
        m_Figure->SetWalkSpeed(float(double(d) * 0.5 * 10.0), false);
        return 0.0f;
    }
    return v;
}

// Counts the steps that end before the way point and inside the world margin; cells and neighbours
// are tested by EvaluateCandidate. A step of 0.3 with 1.0 to go gives 3, since the fourth would
// reach 1.2.
uint8_t CGdPathFollowerBase::CountFreeSteps(const CMatVector2& start, const CMatVector2& direction,
                                            float step) const {
    if (step <= 0.0f) return 0;
    uint8_t count = 0;
    const float reach = GetDistanceToLLPWaypoint();
    for (uint32_t i = 1; i <= kLookAheadSteps; ++i) {
        const CMatVector2 p = fmath::Add(start, fmath::Scale(direction, float(i) * step));
        if (!IsInsideWorldMargin(p)) continue;
        // Never beyond the waypoint.
        if (reach <= fmath::Distance(p, start)) return count;
        count = uint8_t(i);
    }
    return count;
}

bool CGdPathFollowerBase::EvaluateCandidate(uint8_t index, float step) {
    SCandidate& candidate = m_Candidates.at(index);
    float newSpeed = 0.0f;
    const float s = AdjustSpeed(step, newSpeed);
    const CMatVector2 position = WorldPos2();
    const uint8_t n = CountFreeSteps(position, candidate.Direction, s);
    // Stops at the first obstacle, so FreeSteps is an unbroken run from the figure outwards. The
    // first step alone fills in position and speed, because one step is walked per call and the
    // others just look ahead.
    for (uint32_t k = 1; k <= n && s != 0.0f; ++k) {
        const CMatVector2 p = fmath::Add(position, fmath::Scale(candidate.Direction, float(k) * s));
        if (m_Flying) {
            if (IsBlockedByNeighbour(p, candidate.Direction, k)) break;
        } else if (!IsInsideWorldMargin(p) || IsBlockedByNeighbour(p, candidate.Direction, k) || !IsCellFree(p)) {
            break;
        }
        candidate.FreeSteps = uint8_t(k);
        if (k == 1) {
            candidate.Position = CMatVector3(p.x, 0.0f, p.y);
            candidate.StepDistance = s;
            candidate.NewSpeed = newSpeed;
        }
    }
    return candidate.FreeSteps > 0;
}

int32_t CGdPathFollowerBase::Move(float step, bool leadsOn) {
    bool found = false;
    for (size_t i = 0; i < m_Candidates.size(); ++i) {
        const uint8_t index = uint8_t(i);
        // While some candidate leads on, directions pointing away are skipped. A squirming walker
        // may use them, as it may have to back out first.
        if ((m_Squirm == 0 || m_Flying) && leadsOn && m_Candidates[index].Score < 0.0f) continue;
        if (!EvaluateCandidate(index, step)) continue;
        found = true;
        const SCandidate& candidate = m_Candidates[index];
        if (candidate.FreeSteps == kLookAheadSteps) {
            const CMatVector2 to(candidate.Position.x, candidate.Position.z);
            m_Figure->SetWalkSpeed(float(double(candidate.NewSpeed) * 10.0), false);
            SetHeading(HeadingOfDirection(fmath::Sub(to, WorldPos2())));
            m_Figure->SetPosition(candidate.Position);
            // A clear step takes 1 off and a troubled one adds 2, so it takes two clear steps to
            // make up for one.
            m_ProblemCounter = std::max(m_ProblemCounter - 1, 0);
            if (!m_Flying) TickSquirm();
            return 1;
        }
    }
    // Fewer than nine free steps also occur close to the way point, where CountFreeSteps ends
    // early, so the final approach comes through here as well.
    if (found) return MoveToBestCandidate();
    if (TrySwapWithBlocker()) return 1;
    return OnBlocked();
}

int32_t CGdPathFollowerBase::MoveToBestCandidate() {
    // Stable, so among equally long runs the earlier order by leading on and score still decides.
    std::stable_sort(m_Candidates.begin(), m_Candidates.end(),
                     [](const SCandidate& a, const SCandidate& b) { return a.FreeSteps > b.FreeSteps; });
    SCandidate& best = m_Candidates.front();
    if (best.FreeSteps == 0) {
        m_Figure->SetWalkSpeed(0.0f, true);
    } else {
        const CMatVector2 position = WorldPos2();
        m_Figure->SetWalkSpeed(float(double(best.NewSpeed) * 10.0), false);
        const CMatVector2 p = fmath::Add(position, fmath::Scale(best.Direction, best.StepDistance));
        best.Position = CMatVector3(p.x, 0.0f, p.y);
        SetHeading(HeadingOfDirection(fmath::Sub(p, position)));
        // Tests the chosen step once more with stepsAhead 0, which looks at present positions and
        // leaves the recorded blocker alone. On failure the figure stops, but it keeps the new
        // heading.
        if (IsInsideWorldMargin(p) && (m_Flying || IsCellFree(p)) && !IsBlockedByNeighbour(p, best.Direction, 0)) {
            m_Figure->SetPosition(best.Position);
            TickSquirm();
        } else {
            m_Figure->SetWalkSpeed(0.0f, true);
        }
    }
    m_ProblemCounter = std::min(m_ProblemCounter + 2, kProblemLimit);
    return 1;
}

// Reached when no candidate had a free step and no swap took place. The candidates are still in
// the order of BuildCandidates, so the front one is the best turn towards the way point.
int32_t CGdPathFollowerBase::OnBlocked() {
    m_Figure->AddFlags(FIGURE_WAITING);
    m_ProblemCounter = std::min(m_ProblemCounter + 2, kProblemLimit);
    if (m_Turn != 0 && m_Squirm == 0 && !m_Candidates.empty()) {
        // Turn on the spot; the fan is at most one step's rotation wide.
        SetHeading(HeadingOfDirection(m_Candidates.front().Direction));
        return 1;
    }
    m_Figure->SetWalkSpeed(0.0f, true);
    const int32_t r = FindEscapeHeading();
    m_SquirmCount = 0;
    // With m_Squirm set, BuildCandidates no longer asks for a turn and walkers may take directions
    // that point away, until TickSquirm ends it.
    m_Squirm = r != 0 ? 1 : 0;
    return r;
}

// Probes outwards from the current heading, first rising and then falling, and turns towards the
// first free direction. Returns 0 when both sweeps find nothing.
int32_t CGdPathFollowerBase::FindEscapeHeading() {
    const CMatVector2 position = WorldPos2();
    const CMatVector2& aim = m_WayPointsLLP.size() < 3 ? m_WayPointLLP.WorldPos : m_WayPointsLLP[2].WorldPos;
    const float wanted = HeadingOfDirection(fmath::UnitTowards(position, aim));
    const float heading = m_Figure->GetAngle().y;
    const float turn = float(double(m_Figure->GetRotationSpeed()) * 0.1);
    int32_t r = 0;

    // Rising sweep up to the heading opposite the wanted one.
    float back = wanted + fmath::kPi;
    if (back > fmath::kTwoPi) back -= fmath::kTwoPi;
    float probe = heading;
    for (uint32_t probes = 0; probes < kMaxSweepProbes; ++probes) {
        const float old = probe;
        const float next = probe + kSweepStep;
        const bool wraps = next > fmath::kTwoPi;
        probe = wraps ? next - fmath::kTwoPi : next;
        // Lands exactly on back when a step would jump over it, which makes the equality test at
        // the end of the loop work. From 3.00 to 3.0872 with back at 3.05, the probe becomes 3.05
        // and the sweep ends after testing it.
        if (wraps ? (back > old || back <= next - fmath::kTwoPi) : (back > old && back <= next)) probe = back;
        float ahead = probe - heading;
        if (ahead < 0.0f) ahead += fmath::kTwoPi;
        float newHeading = heading + turn;
        if (newHeading > fmath::kTwoPi) newHeading -= fmath::kTwoPi;
        // The turn is capped for one call. With heading 1.0 and a turn of 0.3, a free probe at
        // 1.2616 is taken as it is, while one at 1.3488 gives 1.3.
        if (ahead <= turn) newHeading = probe;
        r = TryTurnFree(probe, newHeading) ? 1 : 0;
        if (r != 0) return r;
        if (probe == back) break;
    }

    // Falling sweep.
    back = wanted - fmath::kPi;
    if (back < 0.0f) back += fmath::kTwoPi;
    probe = heading;
    for (uint32_t probes = 0; probes < kMaxSweepProbes; ++probes) {
        const float old = probe;
        const float next = probe - kSweepStep;
        const bool wraps = next < 0.0f;
        probe = wraps ? next + fmath::kTwoPi : next;
        // Mirrors the clamp of the rising sweep, with the wrap at 0 instead of a full turn.
        if (wraps ? (back < old || back >= next + fmath::kTwoPi) : (back < old && back >= next)) probe = back;
        float behind = heading - probe;
        if (behind < 0.0f) behind += fmath::kTwoPi;
        float newHeading = heading - turn;
        if (newHeading < 0.0f) newHeading += fmath::kTwoPi;
        if (behind <= turn) newHeading = probe;
        r = TryTurnFree(probe, newHeading) ? 1 : 0;
        if (r != 0) return r;
        if (probe == back) break;
    }
    return r;
}

// Tests a near point, one step's gain in speed ahead, and a far one at 0.5. The heading changes
// only when both are free, and flyers skip the cell test.
bool CGdPathFollowerBase::TryTurnFree(float probeHeading, float newHeading) {
    const CMatVector2 position = WorldPos2();
    const CMatVector2 u = DirectionOfHeading(probeHeading);
    const CMatVector2 near =
        fmath::Add(position, fmath::Scale(u, float(double(m_Figure->GetAcceleration()) * 0.1)));
    const CMatVector2 far = fmath::Add(position, fmath::Scale(u, 0.5f));
    if (!m_Flying && (!IsCellFree(near) || !IsCellFree(far))) return false;
    // The zero direction makes the neighbour test cover all sides, not just those in front.
    const CMatVector2 none;
    if (IsBlockedByNeighbour(near, none, 0) || IsBlockedByNeighbour(far, none, 0)) return false;
    SetHeading(newHeading);
    return true;
}

// The count starts at 0 in OnBlocked and goes to 1, 2 and 3, so squirming ends with the fourth
// counted step.
void CGdPathFollowerBase::TickSquirm() {
    if (m_Squirm == 0) return;
    if (m_SquirmCount == 3) {
        ClearSquirm();
    } else {
        ++m_SquirmCount;
    }
}
