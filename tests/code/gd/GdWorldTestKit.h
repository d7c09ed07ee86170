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

    void Create(uint16_t width, uint16_t height, const CGdBitGrid& blockMerged) override {
        creates.push_back({width, height});
        grid = &blockMerged;
    }
    void Destroy() override { ++destroys; }
    void SetBlocking(const SGdCellRect& rect, int32_t mode) override { blocking.push_back({rect, mode}); }
    CPathRect* GetPathRect(float x, float z) const override {
        asked.push_back({x, z});
        return nullptr;
    }
    uint8_t GetLLPCellValue(float, float) const override { return llpValue; }
    bool HasOverlappingFigure(const CGdFigure&, float, float, uint8_t) const override { return overlapping; }
    // Every cell of the spans inside [0, fineWidth) × [0, fineHeight) (unbounded while 0) and not listed as
    // blocked.
    bool TestFootprint(const std::vector<SGeoSpan>& spans, int32_t offsetX, int32_t offsetZ) const override {
        for (const SGeoSpan& span : spans) {
            for (int32_t i = 0; i < span.count; ++i) {
                const int32_t x = span.first + offsetX + i, z = span.row + offsetZ;
                if (fineWidth && (x < 0 || z < 0 || x >= fineWidth || z >= fineHeight)) return false;
                if (blockedCells.count({x, z})) return false;
            }
        }
        return true;
    }
    // `pathLength` when set, else the straight distance.
    float GetPathLength(float ax, float az, float bx, float bz) const override {
        if (pathLength) return pathLength(ax, az, bx, bz);
        return float(std::sqrt(double(bx - ax) * (bx - ax) + double(bz - az) * (bz - az)));
    }
    bool IsSameSector(float, float, float, float) const override { return sameSector; }
    // `pathLength` when set, else the straight distance; each call noted with its range.
    float GetPathLengthRange(float ax, float az, float bx, float bz, float rangeMin, float rangeMax) const override {
        rangeAsked.push_back({rangeMin, rangeMax});
        return GetPathLength(ax, az, bx, bz);
    }
    float GetPathLengthBetween(const CGdEntityPositioned& from, const CGdEntityPositioned& to) const override {
        betweenAsked.push_back({from.GetID(), to.GetID()});
        return IGdPathManager::GetPathLengthBetween(from, to);
    }
    void SetEntityBlocking(const CGdEntityPositioned& entity, const CGeoMesh& shape, bool noSplit) override {
        entityBlocking.push_back({entity.GetID(), &shape, true});
        setNoSplit.push_back(noSplit);
    }
    void UpdateEntityBlocking(const CGdEntityPositioned& entity, const CGeoMesh* shape) override {
        entityBlocking.push_back({entity.GetID(), shape, false});
    }
    void MoveEntityBlocking(const CGdEntityPositioned& entity, const CGeoMesh& shape, const CMatMatrix43& from,
                            bool noSplit) override {
        moves.push_back({entity.GetID(), &shape, from.t, entity.GetWorldPosition(), noSplit});
    }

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
    CPathRect* GetPathRect(float x, float z) const override {
        if (x < 0.0f || (offRect && offRect(x, z))) return nullptr;
        return x < 100.0f ? RectA() : RectB();
    }
    uint8_t GetLLPCellValue(float x, float z) const override { return llp ? llp(x, z) : 3; }

    static CPathRect* RectA() { return reinterpret_cast<CPathRect*>(const_cast<char*>(&kRects[0])); }
    static CPathRect* RectB() { return reinterpret_cast<CPathRect*>(const_cast<char*>(&kRects[1])); }

    std::function<uint8_t(float, float)> llp;
    std::function<bool(float, float)> offRect;

private:
    static constexpr char kRects[2] = {0, 0};
};

// The texts of the console's error lines of module GD, in order.
inline std::vector<std::string> GdErrors() {
    std::vector<std::string> lines;
    const CDbgLogger& log = CDbgLogger::GetInstance();
    for (size_t i = 0; i < log.GetConsoleLineCount(); ++i) {
        const std::string line = log.GetConsoleLine(i);
        if (line.rfind("[ERROR][GD]: ", 0) == 0) lines.push_back(line.substr(13));
    }
    return lines;
}

// A placed entity with an alive flag and an optional log of its placements.
class TestPlaced : public CGdEntityPositioned {
public:
    TestPlaced(uint32_t category, const CMatVector3& position, float heading = 0.0f)
        : CGdEntityPositioned(category, 0, position, heading) {}
    TestPlaced(uint32_t category, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links = nullptr)
        : CGdEntityPositioned(category, 0, in, mode, links) {}

    int Trigger(uint32_t) override { return 0; }
    bool IsAlive() const override { return alive; }
    void SetPosition(const CMatVector3& position) override {
        if (log) log->push_back("place " + std::to_string(GetID()));
        CGdEntityPositioned::SetPosition(position);
    }

    bool alive = true;
    WorldLog* log = nullptr;
};

// An ability that logs the hits and kills it hears of and may end its owner's life while it reacts.
class RecordingAbility : public CGdAbilityBase {
public:
    RecordingAbility(CGdEntity& owner, int32_t type, WorldLog& log)
        : CGdAbilityBase(owner, type), m_Log(log) {}
    int Trigger(uint32_t) override { return 0; }
    void OnHit(CGdEntity* attacker, uint32_t flag, CGdDamageList& damage) override {
        m_Log.push_back("ability " + std::to_string(GetType()) + " hit by " + Id(attacker) + " flag " +
                        std::to_string(flag));
        if (!damage.empty()) damage[0].amount += 1.0f;
        if (killsOwner) static_cast<TestPlaced*>(GetOwner())->alive = false;
    }
    void OnHitTarget(CGdEntity* target, uint32_t flag, CGdDamageList&) override {
        m_Log.push_back("ability " + std::to_string(GetType()) + " hit " + Id(target) + " flag " +
                        std::to_string(flag));
    }
    void OnKill(uint32_t victim) override {
        m_Log.push_back("ability " + std::to_string(GetType()) + " killed " + std::to_string(victim));
    }
    bool killsOwner = false;

private:
    static std::string Id(const CGdEntity* entity) {
        return entity ? std::to_string(entity->GetID()) : "none";
    }
    WorldLog& m_Log;
};

// The reactions of linked spells, logged.
class RecordingSpells : public IGdSpellEntities {
public:
    void End(CGdEntity&) override {}
    bool IsActiveLink(const CGdEntity&) const override { return false; }
    bool IsFlaggedForDeletion(const CGdEntity&) const override { return false; }
    void OnLinkedEntityHit(CGdEntity& spell, CGdEntity* attacker, uint32_t, CGdDamageList&) override {
        log.push_back("spell " + std::to_string(spell.GetID()) + " hit by " +
                      (attacker ? std::to_string(attacker->GetID()) : "none"));
    }
    void OnLinkedEntityHitDealt(CGdEntity& spell, CGdEntity* target, uint32_t, CGdDamageList&) override {
        log.push_back("spell " + std::to_string(spell.GetID()) + " hit " + std::to_string(target->GetID()));
    }
    void OnLinkedEntityKilled(CGdEntity& spell, CGdEntity* victim) override {
        log.push_back("spell " + std::to_string(spell.GetID()) + " killed " +
                      std::to_string(victim->GetID()));
    }
    WorldLog log;
};

// Installs the recording path manager and spells; tears down the entities, the id administration, the
// clock, the spatial index and the services afterwards. Assertion boxes are answered with Ignore.
class WorldGameData {
public:
    WorldGameData() {
        IGdPathManager::Set(&paths);
        IGdSpellEntities::Set(&spells);
    }
    ~WorldGameData() {
        CGdIdAdministration::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
        CGdEntityQuadTree::DestroyInstance();
        IGdPathManager::Set(nullptr);
        IGdSpellEntities::Set(nullptr);
    }
    WorldGameData(const WorldGameData&) = delete;
    WorldGameData& operator=(const WorldGameData&) = delete;

    CGdIdAdministration& Admin() { return CGdIdAdministration::GetInstance(); }
    // A new world, registered as the administration's world.
    CGdWorld& NewWorld(uint16_t width, uint16_t height) {
        auto* world = new CGdWorld(width, height);
        Admin().AddEntity(world);
        return *world;
    }
    // A registered placed entity.
    TestPlaced& NewPlaced(uint32_t category, const CMatVector3& position, float heading = 0.0f) {
        auto* entity = new TestPlaced(category, position, heading);
        Admin().AddEntity(entity);
        return *entity;
    }

    TestMessageBoxRecorder boxes;
    RecordingPathManager paths;
    RecordingSpells spells;
};

inline std::string BytesOf(const CBaseMemoryStreamOutput& out) {
    return out.GetSize() ? std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize())
                         : std::string();
}

inline uint32_t FloatBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}
