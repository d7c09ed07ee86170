#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "GdTarget.h"
#include "MatVector2.h"
#include "MatVector3.h"

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGdFigure;
class CGdJobChain;
struct CGdGridVector2;

// The controller that moves one figure for a job chain, step by step: a coarse route of points over the
// rectangle map (HLP) and a fine route of grid cells (LLP) planned in legs of at most 20 world units, local
// steering with speed control (GdPathFollowerSteering.cpp), swapping places with a standing friend, and the
// turn towards the target before arriving. The abstract base of the thirteen kinds; a kind's Update runs the
// state loop (RunStateLoop) over its handlers (OnState).
//
// Positions are world points on the ground plane (x, z as a CMatVector2); (0, 0) stands for "no point".
// Headings are radians in [0, 2π). Owns its lists; the figure, the chain and the search machines of the kinds
// are not owned. Never throws while running; failure is told by Update's result. Game thread only.
//
// The factory (GdPathFollowerFactory.cpp) makes and loads the kinds registered by kind byte.
class CGdPathFollowerBase {
public:
    enum EFollowerType : uint8_t {
        GOTO = 0,
        GOTO_SIMPLE = 1,
        GOTO_RANGE_RESOURCE = 2,
        GOTO_RANGE_MELEE = 3,
        GOTO_RANGE_RANGE = 4,
        GOTO_RANGE_OTHER = 5,
        FLYTO = 6,
        FLYTO_SIMPLE = 7,
        FLYTO_RANGE_MELEE = 8,
        FLYTO_RANGE_RANGE = 9,
        FLYTO_RANGE_OTHER = 10,
        SWAP = 11,
        STEP_ASIDE = 12,
        FOLLOWER_TYPE_COUNT = 13,
    };
    enum EState : uint32_t {
        STATE_WAIT_HLP = 0,
        STATE_WAIT_LLP = 1,
        STATE_NEXT_LEG = 2,
        STATE_MOVING = 3,
        STATE_ARRIVED = 4,
        STATE_NO_WAY = 5,
        STATE_NO_LLP_ROUTE = 6,
        STATE_TURN_TO_TARGET = 7,
        STATE_SWAPPING = 8,
        STATE_NO_ROUTE = 9,
        STATE_REPLAN = 10,
        STATE_NONE = 11,
    };
    // Bits of the figure's flag word that followers read or write.
    enum EFigureBits : uint32_t {
        FIGURE_FLYING = 0x1,
        FIGURE_WAITING = 0x10,
        FIGURE_TURNING = 0x200,
        FIGURE_IDLE_JOB = 0x1000,
        FIGURE_GOTO_JOB = 0x2000,
        FIGURE_UNSWAPPABLE = 0x8000,
    };
    static constexpr uint8_t kSaveVersion = 8;
    static constexpr int32_t kProblemLimit = 40;
    static constexpr float kArrivalDistance = 0.25f;
    static constexpr float kLegLength = 20.0f;
    static constexpr float kLookAhead = 10.0f;
    static constexpr float kNeighbourRange = 5.0f;
    static constexpr float kEpsilon = 1.1920929e-7f;

    // A fine waypoint: its world point and its cell.
    struct SLLPWayPoint {
        CMatVector2 WorldPos;
        uint32_t GridX = 0;
        uint32_t GridY = 0;
        bool operator==(const SLLPWayPoint&) const = default;
    };
    // One candidate move of the current step.
    struct SCandidate {
        CMatVector3 Position;  // (x, 0, z) of the first free step
        CMatVector2 Direction;
        float Score = 0.0f;
        uint8_t FreeSteps = 0;
        float StepDistance = 0.0f;
        float NewSpeed = 0.0f;
        int32_t LeadsOn = 0;
    };
    // A figure near the moving one in the current step, with the direction of its heading.
    struct SNeighbour {
        CGdFigure* Figure = nullptr;
        CMatVector2 Direction;
    };

    // Base set-up: states 11, the figure's current size class and collision radius, Goal := the target's
    // current position. The kind's constructor decides the first state.
    CGdPathFollowerBase(CGdFigure& figure, const CGdTarget& target);
    // Reads the base record of a save game (versions 1 to 8); states 0, 1 and 8 come back as 10. Throws
    // std::runtime_error "CGdPathFollowerBase::CGdPathFollowerBase - wrong Version" on another version and
    // the stream's errors on short data.
    CGdPathFollowerBase(CGdFigure& figure, CBaseStreamInput& in);
    virtual ~CGdPathFollowerBase();
    CGdPathFollowerBase(const CGdPathFollowerBase&) = delete;
    CGdPathFollowerBase& operator=(const CGdPathFollowerBase&) = delete;

    // --- the kinds' operations ---
    // Once per step: 0 go on, 1 arrived, 3 no way, 4 and 5 as the walking kinds define them.
    virtual int32_t Update() = 0;
    virtual float GetRemainingDistance() const = 0;
    // The base dump; the kinds wrap it. Its checksum is the kind's full one (through Crc).
    virtual void DebugDump(CBaseStreamTextOutput& out) const;
    // The base feed; a kind feeds its kind byte first and its own fields after.
    virtual void Crc(CBaseStreamOutput& checksum) const;
    // The base record (version 8); a kind writes its kind byte first and its own records after.
    virtual void Save(CBaseStreamOutput& out) const;
    // Turns the figure by at most one step's rotation; true when it faces the direction.
    virtual bool TurnTowards(const CMatVector2& direction);
    // State 7: 4 once the figure faces the target, else 7 with the turning flag set.
    virtual uint32_t UpdateTurnToTarget();
    // Fills the fine route from a finished fine search (cells from start to end).
    virtual void SetLLPPath(const std::deque<CGdGridVector2>& cells, bool appendWayPointHLP);
    virtual bool IsArrived() const { return true; }
    virtual bool IsGoalCellFree() const;
    virtual bool IsHLPWaypointReached() const;
    virtual void SelectHLPWaypoint();
    // The choice of SelectHLPWaypoint, optionally ending the leg at a coarse point itself instead of the
    // point 20 units along: wholeFirst for a first point 20 or more away, wholeLater while walking the route,
    // wholeWhenFew there when fewer than three coarse points remain.
    void SelectHLPWaypointWith(bool wholeFirst, bool wholeLater, bool wholeWhenFew);
    virtual float GetDistanceToLLPWaypoint() const;
    virtual bool EvaluateCandidate(uint8_t index, float step);
    virtual bool TrySwapWithBlocker();
    virtual bool IsTargetCellFree();
    virtual void CollectNeighbours();
    virtual bool BuildCandidates();
    virtual bool TryTurnFree(float probeHeading, float newHeading);
    virtual int32_t Move(float step, bool leadsOn);
    virtual float ComputeStepLength(bool leadsOn);
    virtual int32_t MoveToBestCandidate();
    virtual uint32_t StartMoving() { return STATE_NONE; }
    virtual uint32_t Restart() { return STATE_NONE; }

    // --- shared operations ---
    void RefreshRadius();
    uint32_t UpdateMoving();
    uint32_t UpdateSwapping();
    // Called on a blocker's follower by the figure that takes its place.
    void StartSwap(const CMatVector2& position);
    static bool IsSwappable(const CGdFigure& figure);
    void ClearSquirm() {
        m_Squirm = 0;
        m_SquirmCount = 0;
    }
    void SelectLLPWaypoint();
    void PruneLLPWaypoints();
    void PruneHLPWaypoints();
    bool EnsureFigureOnFreeCell();

    // --- steering (GdPathFollowerSteering.cpp) ---
    // 0 only when the figure is blocked without an escape heading, or when State is neither 2 nor 3.
    int32_t MoveStep();
    // The distance of this step towards `desired`, accelerating by a and braking by 2a; newSpeed is the
    // per-step speed afterwards.
    float AdjustSpeed(float desired, float& newSpeed) const;
    float MaxStepLength() const;
    uint8_t CountFreeSteps(const CMatVector2& start, const CMatVector2& direction, float step) const;
    bool IsBlockedByNeighbour(const CMatVector2& point, const CMatVector2& direction, uint32_t stepsAhead);
    int32_t OnBlocked();
    int32_t FindEscapeHeading();
    void TickSquirm();
    static bool IsAngleInArc(float angle, float centre, float halfWidth);
    static float HeadingOfDirection(const CMatVector2& direction);
    static CMatVector2 DirectionOfHeading(float heading);

    // --- state ---
    CGdFigure& GetFigure() const { return *m_Figure; }
    uint32_t GetState() const { return m_State; }
    void SetState(uint32_t state) { m_State = state; }
    uint32_t GetStateBeforeSwapping() const { return m_StateBeforeSwapping; }
    uint32_t GetMode() const { return m_Mode; }
    bool IsFinished() const { return m_Finished != 0; }
    bool IsTurn() const { return m_Turn != 0; }
    bool IsSquirm() const { return m_Squirm != 0; }
    uint8_t GetSquirmCount() const { return m_SquirmCount; }
    bool IsSwap() const { return m_Swap != 0; }
    int32_t GetProblemCounter() const { return m_ProblemCounter; }
    bool IsFigureBlocking() const { return m_FigureBlocking != 0; }
    uint32_t GetBlockingFigureID() const { return m_BlockingFigureID; }
    float GetRadius() const { return m_Radius; }
    uint8_t GetRadiusType() const { return m_RadiusType; }
    const CMatVector2& GetGoal() const { return m_Goal; }
    const CGdTarget& GetTarget() const { return m_Target; }
    const CMatVector2& GetWayPointHLP() const { return m_WayPointHLP; }
    const SLLPWayPoint& GetWayPointLLP() const { return m_WayPointLLP; }
    const std::vector<SCandidate>& GetCandidates() const { return m_Candidates; }
    const std::vector<SNeighbour>& GetNeighbours() const { return m_Neighbours; }
    const std::deque<CMatVector2>& GetWayPointsHLP() const { return m_WayPointsHLP; }
    const std::deque<SLLPWayPoint>& GetWayPointsLLP() const { return m_WayPointsLLP; }

    // The fine waypoint of a world point (the walking conversion, + 0.5 before truncation).
    static SLLPWayPoint LLPWayPointAt(const CMatVector2& world);

    // --- factory (GdPathFollowerFactory.cpp) ---
    // `range` is null for the kinds without a range, else the minimum and maximum distance.
    using Maker = std::function<std::unique_ptr<CGdPathFollowerBase>(CGdFigure& owner, const CGdTarget& target,
                                                                     const float* range)>;
    using Loader = std::function<std::unique_ptr<CGdPathFollowerBase>(CGdFigure& owner, CBaseStreamInput& in)>;
    // Registering again replaces; an empty function unregisters.
    static void Register(uint8_t kind, Maker maker, Loader loader);
    // Puts back the kind's class built into this program (none for an unbuilt kind).
    static void RestoreBuiltKind(uint8_t kind);
    // The class name of a kind; null past the table.
    static const char* GetClassName(uint8_t kind);
    static bool HasRange(uint8_t kind);
    // Builds a follower of `kind`. Throws std::runtime_error for a kind outside the table and for a kind whose
    // class is not built into this program.
    static std::unique_ptr<CGdPathFollowerBase> Create(uint8_t kind, CGdFigure& owner, const CGdTarget& target,
                                                       const float* range);
    // Nothing read and null for a file kind other than 2. Reads the kind byte, then the class's record; throws
    // std::runtime_error for an unlisted or unbuilt kind (the stream could not be realigned).
    static std::unique_ptr<CGdPathFollowerBase> CreateFromStream(CGdFigure& owner, CBaseStreamInput& in,
                                                                 int fileKind);

    // The job chain a standing blocker without a follower gets when a moving figure takes its place: a walk
    // to `position` whose follower glides the blocker's visual position there (the swap follower). Until a
    // maker is registered such a blocker is not swapped with.
    using SwapChainMaker = std::function<std::unique_ptr<CGdJobChain>(CGdFigure& blocker, const CMatVector2& position)>;
    static void RegisterSwapChainMaker(SwapChainMaker maker);

protected:
    // One state's handler: the next state; a non-zero `result` ends the update with it. The base handles
    // 3 (UpdateMoving), 7, 8, 10 (Restart) and the result states 4, 5, 6 and 9; others stay.
    virtual uint32_t OnState(uint32_t state, int32_t& result);
    // Runs handlers until one keeps its state or gives a result; returns the result (0 when none).
    int32_t RunStateLoop();
    // The walking kinds' moving state: a new coarse plan when the leg's end is lost (or, with rangeForm, when
    // IsReplanNeeded), the next leg before this one runs out, the best-node leg again at its last waypoint,
    // then the step. rangeForm also leaves the waiting flag alone when the step moved nothing.
    uint32_t UpdateWalkingLeg(bool rangeForm);
    virtual bool IsReplanNeeded() { return false; }
    // The end of a walking leg whose fine search failed: its best part when found (MovetoBestNode, state 3),
    // else the waiting flag and state 6.
    uint32_t SettleForBestNode(bool found, const std::deque<CGdGridVector2>& path);
    // Whether the moving state plans the next leg once fewer than 13 fine waypoints remain.
    virtual bool IsNextLegDue() const { return false; }
    // The parts of TrySwapWithBlocker. The blocker found this step when it may be swapped with at all
    // (swappable, not hostile, standing); null otherwise.
    CGdFigure* FindSwappableBlocker() const;
    // The blocker's own situation forbids the swap: walking and facing the same half plane (or, with
    // whileTurning, its follower turning to its target); else a merchant or an enabled dialog.
    bool IsSwapRefused(const CGdFigure& blocker, bool whileTurning) const;
    // The swap of the kinds that go to a goal: a goal no farther than the blocker ends the walk there
    // (Finished, true); else the blocker's facing alone may refuse the swap.
    bool TrySwapOrArrive();
    // Exchanges the world positions and starts both glides; false (nothing changed) for a blocker without a
    // follower while no swap chain maker is registered.
    bool SwapPlacesWith(CGdFigure& blocker);
    // The follower of the figure's running chain, if any.
    static CGdPathFollowerBase* FollowerOf(const CGdFigure& figure);
    // The glide of the visual position onto the world position (state 8 and the swap follower); true when
    // the figure got there.
    bool GlideToWorldPosition();
    // Inside the world, at least 1.4 from its border; false without a world.
    static bool IsInsideWorldMargin(const CMatVector2& point);
    // A fine cell of the point admits the figure (class at least RadiusType).
    bool IsCellFree(const CMatVector2& point) const;
    CMatVector2 WorldPos2() const;
    // Each cell as a fine waypoint at cell × 0.7, at the end of the fine route.
    void AppendCells(const std::deque<CGdGridVector2>& cells);
    // Along the remaining coarse points, or straight to Goal when none remain.
    float GetRouteLength() const;
    // The step length of the range kinds: no braking profile and no turning limit; with figureBonus the top
    // speed is 1.2 times higher against a figure target. Stops (0, speed halved onto the waypoint) within half
    // a step of the fine waypoint.
    float ComputeRangeStepLength(bool leadsOn, bool figureBonus);
    void SetHeading(float heading);
    // For the kinds: their kind byte, then the base record or feed.
    void SaveWithKind(CBaseStreamOutput& out, uint8_t kind) const;
    void CrcWithKind(CBaseStreamOutput& checksum, uint8_t kind) const;
    // A kind's dump around the base dump: header, the kind's checksum, "Type: ", the base dump, the kind's own
    // lines (ownLines may be empty), the closing line and the line of 89 '-'.
    void DumpWithKind(CBaseStreamTextOutput& out, const char* name, uint8_t kind,
                      const std::function<void(CBaseStreamTextOutput&)>& ownLines) const;
    // One level of a dump: "# name#", "Crc: " with the whole follower's checksum, the body, the closing line
    // and the line of 89 '-'.
    void DumpLevel(CBaseStreamTextOutput& out, const char* name,
                   const std::function<void(CBaseStreamTextOutput&)>& body) const;
    // The fields of the base record after its version byte; the checksum feed adds the figure's id.
    void WriteFields(CBaseStreamOutput& out, bool checksum) const;

    // The flying kinds steer without fine-cell, world-margin and line tests.
    bool m_Flying = false;
    uint32_t m_Mode = 0;
    uint32_t m_State = STATE_NONE;
    uint32_t m_StateBeforeSwapping = STATE_NONE;
    uint32_t m_Turn = 0;
    uint32_t m_Squirm = 0;
    uint8_t m_SquirmCount = 0;
    uint32_t m_MovetoBestNode = 0;
    uint32_t m_Swap = 0;
    uint32_t m_Finished = 0;
    int32_t m_ProblemCounter = 0;
    uint32_t m_FigureBlocking = 0;
    uint32_t m_BlockingFigureID = 0;
    CGdFigure* m_Figure;
    float m_Radius = 0.0f;
    uint8_t m_RadiusType = 1;
    CMatVector3 m_StartPosition;
    CMatVector2 m_Goal;
    CGdTarget m_Target;
    CMatVector2 m_WayPointHLP;
    SLLPWayPoint m_WayPointLLP;
    std::vector<SCandidate> m_Candidates;
    std::vector<SNeighbour> m_Neighbours;
    std::deque<CMatVector2> m_WayPointsHLP;
    std::deque<SLLPWayPoint> m_WayPointsLLP;

private:
    void ReadRecord(CBaseStreamInput& in);
    void CorrectInterpolatedHLPWaypoint(const CMatVector2& fallback);
};
