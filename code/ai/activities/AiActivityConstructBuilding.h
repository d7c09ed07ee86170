#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "AiActivity.h"
#include "MatVector3.h"

class CGdBuildingFootprint;
class CGdEntityQuery;

// Builds one building of a type for the clan: finds a site, places the construction site, sends the group's
// figures to build it and ends once the building stands. The kinds differ in where they look: near home
// (Normal), in a defense area that wants a tower (Defense), at the best resource site (Resource). The key
// is the building type. Gives up after 3000 steps without a site (5000 in player-versus-player games).
class CAiActivityConstructBuilding : public CAiActivity {
public:
    static constexpr uint8_t kConstructVersion = 2;
    static constexpr uint32_t kTimeoutSteps = 3000;
    static constexpr uint32_t kTimeoutStepsVersus = 5000;
    // Game modes of the random generator.
    static constexpr int32_t kModeCoop = 2;
    static constexpr int32_t kModeVersus = 3;
    // The fine placement grid.
    static constexpr float kFineCell = 0.7f;
    // What FindSite reports.
    enum ESite : int32_t {
        SITE_PLACED = 0,
        SITE_RETRY = 1,
        SITE_GIVE_UP = 2,
        SITE_NONE = 3,
        SITE_NO_RESOURCE = 4
    };

    CAiActivityConstructBuilding(const CGdEntityRef& clan, int32_t planId, uint32_t goHome);
    // The base record, then version 2 (or 1 without LastBuild); another version reads nothing more.
    explicit CAiActivityConstructBuilding(CBaseStreamInput& in);
    // A site never placed ends the attempt in the blackboard's construction records (−1), so the
    // construction chief may try again.
    ~CAiActivityConstructBuilding() override;

    void Save(CBaseStreamOutput& out) const override;
    int32_t Step(CPathRect* area, const CGdEntityRef& group) override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    int32_t GetKey() const override { return m_PlanID; }

    // 0 placed (the building is recorded), 1 try again next step, 2 to 4 give up.
    virtual int32_t FindSite(CPathRect* area) = 0;

    // A free site for the type at or near `position` on the 0.7 grid: the snapped centre when it is free,
    // else the nearest free candidate of the 15 × 15 around it (a site within 2.8 of the last one found is
    // reused exactly). With `snapped` 0 a free centre answers the requested position. Zero when none.
    CMatVector3 FindPlacementNear(uint32_t clanId, const CMatVector3& position, float rotation, uint16_t type,
                                  bool npc, bool snapped);
    // The footprint placed at `p`: (p.x, height, p.z) when it lies in the world and the place is free for the
    // clan, else zero.
    static CMatVector3 TestPlacement(const CMatVector3& p, float rotation, CGdBuildingFootprint& footprint,
                                     uint32_t clanId, CGdEntityQuery& entities);
    // The 252 offsets (in 0.7 cells) of the candidate search around a centre, ring by ring.
    static const std::vector<std::pair<int32_t, int32_t>>& CandidateOrder();

    int32_t GetPlanID() const { return m_PlanID; }
    uint32_t GetGoHome() const { return m_GoHome; }
    const CGdEntityRef& GetBuilding() const { return m_Building; }
    const CMatVector3& GetLastBuild() const { return m_LastBuild; }
    void SetLastBuild(const CMatVector3& last) { m_LastBuild = last; }
    bool IsLastBuildSet() const;
    static CMatVector3 UnsetLastBuild();

    // --- terms the kinds share ---
    // The random generator's game mode (1 without one).
    static int32_t GameMode();
    // The world's ground height at (x, z); 0 without a world.
    static float HeightAt(float x, float z);
    // CGtRandom::Get (n).
    static uint16_t Draw(uint32_t limit);

protected:
    // Places the construction site at the ground point with the rotation (height of the ground, the clan's
    // team, paid); the new building is recorded. Null when nothing was placed.
    CGdBuilding* Place(const CMatVector2& ground, float rotation);
    void ClearBuilding() { m_Building = CGdEntityRef(); }
    // The base's complete dump, framed with its own checksum (what the kinds embed).
    void DumpConstruct(CBaseStreamTextOutput& out) const;
    // A kind's dump frame: its header, its checksum, the base's dump, its header again.
    void BeginKindDump(CBaseStreamTextOutput& out, const char* name) const;

private:
    CMatVector3 m_LastBuild;
    int32_t m_PlanID = 0;
    uint32_t m_GoHome = 0;
    CGdEntityRef m_Building;
};

// Kind 8: a square spiral of grid cells around the clan's home, continued where the last call stopped; the
// first main building goes to the clan's stored home.
class CAiActivityConstructBuildingNormal : public CAiActivityConstructBuilding {
public:
    static constexpr uint8_t kNormalVersion = 1;
    static constexpr int kSpiralTries = 20;
    static constexpr int kPlacementTries = 5;

    CAiActivityConstructBuildingNormal(const CGdEntityRef& clan, int32_t planId, uint32_t goHome);
    // The base's record, then version 1 (the spiral state); another version starts the spiral anew.
    explicit CAiActivityConstructBuildingNormal(CBaseStreamInput& in);

    void Save(CBaseStreamOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    int32_t FindSite(CPathRect* area) override;

    // The next cell offset of the spiral.
    void AdvanceSpiral();
    int32_t GetRound() const { return m_Round; }
    int32_t GetX() const { return m_X; }
    int32_t GetY() const { return m_Y; }
    int32_t GetCounter() const { return m_Counter; }

private:
    void ResetSpiral();

    int32_t m_Round = 1;
    int32_t m_X = 1;
    int32_t m_Y = 1;
    int32_t m_Counter = 0;
};

// Kind 7: a tower in the defense area of highest priority that asks for one and has none yet.
class CAiActivityConstructBuildingDefense : public CAiActivityConstructBuilding {
public:
    static constexpr int kPlacementTries = 5;
    static constexpr float kWorldMargin = 10.0f;

    CAiActivityConstructBuildingDefense(const CGdEntityRef& clan, int32_t planId, uint32_t goHome);
    explicit CAiActivityConstructBuildingDefense(CBaseStreamInput& in) : CAiActivityConstructBuilding(in) {}

    void DebugDump(CBaseStreamTextOutput& out) const override;
    int32_t FindSite(CPathRect* area) override;

    // The new tower guards the zone of the defense area.
    void RecordTower(const CGdEntityRef& zone, const CGdBuilding& tower);
};

// Kind 6: a resource building at the best site of its resource kind. Each call does one phase: rank every
// grid cell (A), pick the best placeable cell as target (B), place there or call for help (C).
class CAiActivityConstructBuildingResource : public CAiActivityConstructBuilding {
public:
    static constexpr uint8_t kResourceVersion = 3;
    using Cell = std::pair<uint32_t, uint32_t>;
    using Ranking = std::multimap<float, Cell>;

    CAiActivityConstructBuildingResource(const CGdEntityRef& clan, int32_t planId, uint32_t goHome);
    // The base's record, then versions 3 to 1; another version reads nothing more.
    explicit CAiActivityConstructBuildingResource(CBaseStreamInput& in);

    void Save(CBaseStreamOutput& out) const override;
    // The activity's base fields, m_uiMax and the ranking (not the construction base's fields).
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    int32_t FindSite(CPathRect* area) override;

    // Players and co-operative games.
    int32_t FindSiteTeamGame(CPathRect* area);
    int32_t FindSiteDefault(CPathRect* area);

    const Ranking& GetRanking() const { return m_Ranking; }
    const std::vector<uint32_t>& GetList() const { return m_List; }
    const CMatVector2& GetTarget() const { return m_Target; }
    void SetTarget(const CMatVector2& target) { m_Target = target; }
    float GetRotation() const { return m_Rotation; }
    uint32_t GetMax() const { return m_uiMax; }

private:
    int32_t FindSiteCommon(CPathRect* area, bool teamGame);
    void RankCells(uint32_t kind, const std::vector<Cell>& cells, const CMatVector2& home, bool teamGame);
    int32_t PickTarget(CPathRect* area);
    int32_t PlaceAtTarget(const CMatVector2& home);
    void ReadRanking(CBaseStreamInput& in);

    std::vector<uint32_t> m_List;
    Ranking m_Ranking;
    CMatVector2 m_Target{0.0f, 0.0f};
    float m_Rotation = 0.0f;
    uint32_t m_uiMax = 0;
};
