#pragma once

// The stepped spell world: the combat kit's figures and buildings (teams 1 and 2 hostile, each friendly to
// itself) with spell records of given parameters, stacking modes and damage-type bytes; the real spell
// entities answering for themselves; the id administration's spell notifications as text; and a clock stepped
// one step at a time that notes the (step, key) wake-ups of the spells it watches.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "GdCombatTestKit.h"
#include "GdIdAdministrationListener.h"
#include "GdSpellBase.h"

// One parameter of a test spell record: key, value and formula kind (1 × power, 3 fixed, ...).
struct SSpellTestParameter {
    uint32_t key = 0;
    uint32_t value = 0;
    uint32_t kind = 3;
};

// A spell record of the id with its stacking mode (0 to 3) and damage-type byte.
FmtSpellRecord SpellTestRecord(uint32_t id, uint8_t stacking,
                               const std::vector<SSpellTestParameter>& parameters = {},
                               uint8_t damageType = 0);

// The id administration's spell notifications, one line each: "effect <source> <target> <spell>",
// "building", "event15", "link", "figure <figure> <spell entity>", "position <spell> x y z"; ids, 0 for none.
class SpellNotes : public CGdIdAdministrationListener {
public:
    void OnSpellEffect(CGdEntity* source, CGdEntity* target, uint32_t spellId) override;
    void OnSpellEffectBuilding(CGdEntity* source, CGdEntity* target, uint32_t spellId) override;
    void OnSpellEvent15(CGdEntity* source, CGdEntity* target, uint32_t spellId) override;
    void OnSpellEffectAtPosition(uint32_t spellId, const CMatVector3& position) override;
    void OnSpellEffectLink(CGdEntity* source, CGdEntity* target, uint32_t spellId) override;
    void OnSpellEffectFigure(CGdEntity* figure, CGdEntity* spell) override;
    // The lines that start with `kind`.
    std::vector<std::string> Of(const std::string& kind) const;
    std::vector<std::string> lines;
};

// Linked to an entity, notes every hit it receives as "<attacker> <kind> <type>:<amount> ..."; the world's
// spell records include its id.
class SpellHitLog : public CGdSpellBase {
public:
    static constexpr uint32_t kSpellId = 699;
    // Registered with the id administration.
    static SpellHitLog& On(CGdEntity& entity);
    int Trigger(uint32_t) override { return 1; }
    void OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList& damage) override;
    std::vector<std::string> hits;

private:
    explicit SpellHitLog(CGdEntity& entity);
};

class SpellWorldTest : public CombatAtBuildingsTest {
protected:
    // The combat kit's tables with these records added.
    virtual std::vector<FmtSpellRecord> SpellRecords() { return {}; }
    std::vector<FmtResChunk> Tables() override;
    void SetUp() override;
    void TearDown() override;

    // An armed warrior of the team and level at (x, 0, z).
    CGdFigure* Figure(float x, float z, uint8_t team, uint16_t level = 1);
    // A finished keep of the team and level at (x, 0, z).
    CGdBuilding* Keep(float x, float z, uint8_t team, uint16_t level = 1) {
        return Building(kKeep, x, z, team, level);
    }
    static CGdTarget TargetOf(const CGdEntity& entity);
    uint32_t Now() const { return CGdTriggerManager::GetInstance().GetStep(); }
    // The game's random generator from this seed.
    void SeedRandom(uint32_t seed);

    // Notes the spell's wake-ups from now on (also after it ended, until it is deleted).
    void Watch(const CGdEntity& spell);
    // One step: the step advances, its events run, ended spells are deleted.
    void Step();
    void StepTo(uint32_t step);
    // The (step, key) events the spell has with the clock.
    static std::vector<std::pair<uint32_t, uint8_t>> EventsOf(CGdEntity& spell);
    bool Exists(uint32_t id) { return Admin().Exists(id); }
    // The entity's first linked spell of the id, as T; null for none.
    template <typename T>
    T* LinkOf(const CGdEntity& entity, uint32_t spellId) {
        std::vector<uint32_t> links;
        if (!entity.CollectSpellLinks(spellId, links)) return nullptr;
        return dynamic_cast<T*>(Admin().GetEntity(links.front()));
    }
    // The ground point (x, z) of a placed entity, and the distance of two.
    static CMatVector2 Ground(const CGdEntity& entity);
    static float Distance(const CMatVector2& a, const CMatVector2& b);

    SpellNotes notes;
    // The watched spells' wake-ups, in order: (spell id, step, key).
    struct SWake {
        uint32_t spell = 0;
        uint32_t step = 0;
        uint32_t key = 0;
        bool operator==(const SWake&) const = default;
    };
    std::vector<SWake> wakes;

private:
    std::vector<uint32_t> m_Watched;
};
