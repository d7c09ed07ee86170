#pragma once

// Test doubles and fixtures for the world, its grids and the placed entities: a recording path manager,
// a placed test entity, recording abilities and spell reactions, and the set-up and teardown of the game
// data they live in.

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "DbgLogger.h"
#include "GdAbilityBase.h"
#include "GdEntityPositioned.h"
#include "GdEntityQuadTree.h"
#include "GdGameServices.h"
#include "GdIdAdministration.h"
#include "GdPathManagerService.h"
#include "GdTarget.h"
#include "GdTestBytes.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"
#include "GeoRasterizer.h"
#include "TestMessageBox.h"

using WorldLog = std::vector<std::string>;

// Records what the world tells the path manager.
class RecordingPathManager : public IGdPathManager {
public:
    struct SBlocking {
        SGdCellRect rect;
        int32_t mode = 0;
        bool operator==(const SBlocking&) const = default;
    };

    void Create(uint16_t width, uint16_t height, const CGdBitGrid& blockMerged) override;
    void Destroy() override;
    void SetBlocking(const SGdCellRect& rect, int32_t mode) override;
    CPathRect* GetPathRect(float x, float z) const override;
    uint8_t GetLLPCellValue(float, float) const override;
    bool HasOverlappingFigure(const CGdFigure&, float, float, uint8_t) const override;
    // Every cell of the spans inside [0, fineWidth) × [0, fineHeight) (unbounded while 0) and not listed as
    // blocked.
    bool TestFootprint(const std::vector<SGeoSpan>& spans, int32_t offsetX, int32_t offsetZ) const override;
    // `pathLength` when set, else the straight distance.
    float GetPathLength(float ax, float az, float bx, float bz) const override;
    bool IsSameSector(float, float, float, float) const override;
    // `pathLength` when set, else the straight distance; each call noted with its range.
    float GetPathLengthRange(float ax, float az, float bx, float bz, float rangeMin,
                             float rangeMax) const override;
    float GetPathLengthBetween(const CGdEntityPositioned& from, const CGdEntityPositioned& to) const override;
    void SetEntityBlocking(const CGdEntityPositioned& entity, const CGeoMesh& shape, bool noSplit) override;
    void UpdateEntityBlocking(const CGdEntityPositioned& entity, const CGeoMesh* shape) override;
    void MoveEntityBlocking(const CGdEntityPositioned& entity, const CGeoMesh& shape,
                            const CMatMatrix43& from, bool noSplit) override;

    std::vector<std::pair<uint16_t, uint16_t>> creates;
    int destroys = 0;
    const CGdBitGrid* grid = nullptr;
    std::vector<SBlocking> blocking;
    // Set (true) and removed (false) entity shapes, in call order.
    struct SEntityBlocking {
        uint32_t id = 0;
        const CGeoMesh* shape = nullptr;
        bool set = false;
        bool operator==(const SEntityBlocking&) const = default;
    };
    std::vector<SEntityBlocking> entityBlocking;
    // The no-split flag of each set shape, in call order.
    std::vector<bool> setNoSplit;
    struct SMove {
        uint32_t id = 0;
        const CGeoMesh* shape = nullptr;
        CMatVector3 from, to;  // the old transform's translation and the entity's position at the call
        bool noSplit = false;
    };
    std::vector<SMove> moves;
    mutable std::vector<std::pair<float, float>> asked;
    uint8_t llpValue = 3;
    bool overlapping = false;
    bool sameSector = true;
    mutable std::vector<std::pair<float, float>> rangeAsked;
    mutable std::vector<std::pair<uint32_t, uint32_t>> betweenAsked;
    int32_t fineWidth = 0;
    int32_t fineHeight = 0;
    std::set<std::pair<int32_t, int32_t>> blockedCells;
    std::function<float(float, float, float, float)> pathLength;
};

// Path rectangles split the map at x = 100 (rectangle A left, B right); nothing lies at negative x. The
// fine-grid values come from a function of the ground position (3 everywhere by default).
class GridPathManager : public RecordingPathManager {
public:
    CPathRect* GetPathRect(float x, float z) const override;
    uint8_t GetLLPCellValue(float x, float z) const override;

    static CPathRect* RectA() { return reinterpret_cast<CPathRect*>(const_cast<char*>(&kRects[0])); }
    static CPathRect* RectB() { return reinterpret_cast<CPathRect*>(const_cast<char*>(&kRects[1])); }

    std::function<uint8_t(float, float)> llp;
    std::function<bool(float, float)> offRect;

private:
    static constexpr char kRects[2] = {0, 0};
};

// The texts of the console's error lines of module GD, in order.
std::vector<std::string> GdErrors();

// A placed entity with an alive flag and an optional log of its placements.
class TestPlaced : public CGdEntityPositioned {
public:
    TestPlaced(uint32_t category, const CMatVector3& position, float heading = 0.0f);
    TestPlaced(uint32_t category, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links = nullptr);

    int Trigger(uint32_t) override;
    bool IsAlive() const override;
    void SetPosition(const CMatVector3& position) override;

    bool alive = true;
    WorldLog* log = nullptr;
};

// An ability that logs the hits and kills it hears of and may end its owner's life while it reacts.
class RecordingAbility : public CGdAbilityBase {
public:
    RecordingAbility(CGdEntity& owner, int32_t type, WorldLog& log);
    int Trigger(uint32_t) override;
    void OnHit(CGdEntity* attacker, uint32_t flag, CGdDamageList& damage) override;
    void OnHitTarget(CGdEntity* target, uint32_t flag, CGdDamageList&) override;
    void OnKill(uint32_t victim) override;
    bool killsOwner = false;

private:
    static std::string Id(const CGdEntity* entity);
    WorldLog& m_Log;
};

// The reactions of linked spells, logged.
class RecordingSpells : public IGdSpellEntities {
public:
    void End(CGdEntity&) override;
    bool IsActiveLink(const CGdEntity&) const override;
    bool IsFlaggedForDeletion(const CGdEntity&) const override;
    void OnLinkedEntityHit(CGdEntity& spell, CGdEntity* attacker, uint32_t, CGdDamageList&) override;
    void OnLinkedEntityHitDealt(CGdEntity& spell, CGdEntity* target, uint32_t, CGdDamageList&) override;
    void OnLinkedEntityKilled(CGdEntity& spell, CGdEntity* victim) override;
    WorldLog log;
};

// Installs the recording path manager and spells; tears down the entities, the id administration, the
// clock, the spatial index and the services afterwards. Assertion boxes are answered with Ignore.
class WorldGameData {
public:
    WorldGameData();
    ~WorldGameData();
    WorldGameData(const WorldGameData&) = delete;
    WorldGameData& operator=(const WorldGameData&) = delete;

    CGdIdAdministration& Admin() { return CGdIdAdministration::GetInstance(); }
    // A new world, registered as the administration's world.
    CGdWorld& NewWorld(uint16_t width, uint16_t height);
    // A registered placed entity.
    TestPlaced& NewPlaced(uint32_t category, const CMatVector3& position, float heading = 0.0f);

    TestMessageBoxRecorder boxes;
    RecordingPathManager paths;
    RecordingSpells spells;
};

std::string BytesOf(const CBaseMemoryStreamOutput& out);

uint32_t FloatBits(float value);
