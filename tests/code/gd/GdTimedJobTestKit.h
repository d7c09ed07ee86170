#pragma once

// Timed jobs on warriors of the combat kit: a chain that notes how its jobs end, and doubles for the job
// lengths, the spell records, the spells and projectiles and the visualisation.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "DbgLogger.h"
#include "GdCombatTestKit.h"
#include "GdEntityRef.h"
#include "GdGameServices.h"
#include "GdJob.h"
#include "GdJobChain.h"
#include "GdJobData.h"
#include "GdJobSpells.h"
#include "GdJobVisuals.h"
#include "GdLogLines.h"
#include "GdTarget.h"
#include "GdTestBytes.h"
#include "GdTriggerManager.h"
#include "GtAttack.h"

using Ends = std::vector<std::pair<uint32_t, int>>;  // (step, reason)

// Runs the job it is handed and notes (step, reason) of its end; `spell` is what a casting chain answers.
class NotingChain : public CGdJobChain {
public:
    explicit NotingChain(CGdFigure& owner, uint32_t spell = 0);
    void OnJobEnd(int reason) override;
    uint32_t GetSpell() const override;
    template <typename T, typename... Args>
    T* Run(Args&&... args) {
        SetCurrentJob(std::make_unique<T>(*this, std::forward<Args>(args)...));
        return static_cast<T*>(GetCurrentJob());
    }
    Ends ends;

private:
    uint32_t m_Spell;
};

class TestJobData : public IGdJobData {
public:
    int32_t JobDurationGet(uint32_t type) const override;
    std::map<uint32_t, int32_t> durations;
};

// Spell parameters by (spell, key); every other answer 0.
class TestSpellRecords : public IGdResMain {
public:
    uint32_t SpellGetOrderValue(uint32_t) const override;
    float SpellGetParameterValue(uint32_t spell, uint8_t key, float power, uint16_t argument) const override;
    struct SAsk {
        uint32_t spell;
        uint8_t key;
        float power;
        uint16_t argument;
    };
    std::map<std::pair<uint32_t, uint8_t>, float> parameters;
    mutable std::vector<SAsk> asked;
};

// Records what the strike actions ask of the spells and projectiles; sweeps of the arc come from `arc`.
class RecordingJobSpells : public IGdJobSpells {
public:
    float GetParameter(const CGdEntity& spell, uint32_t index, uint32_t) const override;
    void OnOwnerHit(CGdEntity& spell, CGdEntity& struck, uint32_t flag) override;
    float GetEffectBonusValue(const CGdAbilityBase&) const override;
    void FireSalvo(CGdAbilityBase&, CGdEntity& target, CGdShotList& shots) override;
    void CollectInArc(uint8_t, const CMatVector2&, const CMatVector2&, float halfAngle, const CMatVector2&,
                      float radius, uint64_t mask, CGdShotList& out) override;
    CGdEntity* NewArrow(uint32_t kind, uint32_t shooterId, uint8_t team, const CGdTarget& target, float speed,
                        const CGtAttack&) override;
    std::map<std::pair<uint32_t, uint32_t>, float> parameters;
    float bonus = 0.0f;
    std::vector<CGdEntity*> salvo;
    CGdShotList arc;
    std::vector<std::string> log;
};

class RecordingVisuals : public IGdJobVisuals {
public:
    void PlayEffect(const CGdEntityRef& from, const CGdEntityRef& to, const std::string& file) override;
    std::vector<std::string> log;
};

// Spells that note their end.
class EndingSpells : public CasterSpells {
public:
    void End(CGdEntity& spell) override;
    std::vector<uint32_t> ended;
};

class TimedJobTest : public CombatTest {
protected:
    // The combat kit's tables and a builder of unit 188.
    std::vector<FmtResChunk> Tables() override;
    void SetUp() override;
    void TearDown() override;
    static CGdTriggerManager& Clock() { return CGdTriggerManager::GetInstance(); }

    // The (step, key) events of the trigger, in step order.
    static std::vector<std::pair<uint32_t, uint32_t>> Events(const CGdTriggerBase* trigger);
    static CGtAttack Attack(uint32_t fightDuration,
                            std::vector<CGtAttack::SDamage> damage = {{1, 10.0f, 14.0f}});
    static CGdTarget TargetOf(const CGdEntity& entity);
    static std::string CrcFeed(const CGdJob& job);
    static uint32_t CrcOf(const CGdJob& job);

    TestJobData data;
    TestSpellRecords records;
    RecordingJobSpells jobSpells;
    RecordingVisuals visuals;
    EndingSpells ending;
};
