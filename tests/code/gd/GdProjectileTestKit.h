#pragma once

// The stepped spell world with the spell records the projectiles read, a launcher that registers what it
// builds, and the projectiles in flight.

#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "GdProjectileBase.h"
#include "GdSpellTestKit.h"
#include "GdTestBytes.h"

// Spell ids of the projectile tests.
enum : uint32_t {
    kProjRock = 192,        // rock bullet, variant 3: direct 10, splash 8, radius 10, count 5
    kProjRockGround = 144,  // rock bullet of kind 6, aimed where the target stood
    kProjElemental = 61,    // elemental, no follow-up
    kProjTower = 148,       // tower arrow, damage 10
    kProjFireBall = 182,    // fire ball of kind 3, variant 3
    kProjIceComet = 190,    // ice comet, variant 3
    kProjPlain = 600,       // no parameters
    kProjOverCount = 601,   // fireball: total 30 over at most 2, cap 5, radius 10
    kProjWithinCount = 602, // fireball: total 30 over at most 5, cap 10, radius 10
    kProjNoCap = 603,       // fireball: total 30 over at most 5, no cap, radius 10
    kProjUncover3 = 604,    // uncovers up to level 3
    kProjUncover5 = 605,    // uncovers up to level 5
    kProjHide = 114,        // the shadow creature's hide countdown
    kProjStorm = 40,        // fire storm of 12 fire around the target
    kProjStormKill = 306,   // fire storm of 500 fire
};

class ProjectileWorldTest : public SpellWorldTest {
protected:
    std::vector<FmtSpellRecord> SpellRecords() override {
        const std::vector<SSpellTestParameter> rock = {{9, 10}, {2, 8}, {10, 10}, {17, 5}};
        return {SpellTestRecord(kProjRock, 0, rock),
                SpellTestRecord(kProjRockGround, 0, rock),
                SpellTestRecord(kProjElemental, 0),
                SpellTestRecord(kProjTower, 0, {{9, 10}}),
                SpellTestRecord(kProjFireBall, 0, {{8, 30}, {17, 5}, {10, 10}}),
                SpellTestRecord(kProjIceComet, 0, {{8, 30}, {10, 10}}),
                SpellTestRecord(kProjPlain, 0),
                SpellTestRecord(kProjOverCount, 0, {{8, 30}, {17, 2}, {2, 5}, {10, 10}}),
                SpellTestRecord(kProjWithinCount, 0, {{8, 30}, {17, 5}, {2, 10}, {10, 10}}),
                SpellTestRecord(kProjNoCap, 0, {{8, 30}, {17, 5}, {10, 10}}),
                SpellTestRecord(kProjUncover3, 0, {{22, 3}}),
                SpellTestRecord(kProjUncover5, 0, {{22, 5}}),
                SpellTestRecord(kProjHide, 0),
                SpellTestRecord(kProjStorm, 0, {{9, 12}, {10, 20}, {20, 2000}}),
                SpellTestRecord(kProjStormKill, 0, {{9, 500}, {10, 15}})};
    }
    void SetUp() override {
        SpellWorldTest::SetUp();
        // Level 50 against level 1: no spell of the caster is resisted.
        caster = Figure(10.0f, 10.0f, 1, 50);
    }
    // Builds and registers a projectile.
    template <typename T, typename... Args>
    T* Launch(Args&&... args) {
        T* projectile = new T(std::forward<Args>(args)...);
        Admin().AddEntity(projectile);
        return projectile;
    }
    // The projectiles in flight, by id.
    std::vector<CGdProjectileBase*> InFlight() const {
        CGdIdAdministration::EntityMap map;
        CGdIdAdministration::GetInstance().GetCategoryMap(map, CGdEntity::CATEGORY_PROJECTILE);
        std::vector<CGdProjectileBase*> out;
        for (const auto& [id, entity] : map) out.push_back(dynamic_cast<CGdProjectileBase*>(entity));
        return out;
    }
    // Steps until the projectile has arrived; false when it is still flying after `limit` steps.
    bool StepUntilGone(uint32_t id, uint32_t limit = 100) {
        for (uint32_t i = 0; i < limit && Exists(id); ++i) Step();
        return !Exists(id);
    }
    static CGdTarget Ground(float x, float z) { return CGdTarget(CMatVector2(x, z)); }
    static std::string Saved(const CGdEntity& entity, int mode) {
        CBaseMemoryStreamOutput out;
        entity.Save(out, mode, nullptr);
        return Bytes(out);
    }
    std::string Hit(uint32_t kind, uint32_t type, const std::string& amount) const {
        return std::to_string(caster->GetID()) + " " + std::to_string(kind) + " " + std::to_string(type) + ":" +
               amount;
    }

    CGdFigure* caster = nullptr;
};
