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
    explicit NotingChain(CGdFigure& owner, uint32_t spell = 0) : CGdJobChain(CHAIN_CAST_SPELL, owner), m_Spell(spell) {}
    void OnJobEnd(int reason) override {
        ends.emplace_back(CGdTriggerManager::GetInstance().GetStep(), reason);
        DeleteCurrentJob();
    }
    uint32_t GetSpell() const override { return m_Spell; }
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
    int32_t JobDurationGet(uint32_t type) const override {
        auto it = durations.find(type);
        return it == durations.end() ? 0 : it->second;
    }
    std::map<uint32_t, int32_t> durations;
};

// Spell parameters by (spell, key); every other answer 0.
class TestSpellRecords : public IGdResMain {
public:
    uint32_t SpellGetOrderValue(uint32_t) const override { return 0; }
    float SpellGetParameterValue(uint32_t spell, uint8_t key, float power, uint16_t argument) const override {
        asked.push_back({spell, key, power, argument});
        auto it = parameters.find({spell, key});
        return it == parameters.end() ? 0.0f : it->second;
    }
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
    float GetParameter(const CGdEntity& spell, uint32_t index, uint32_t) const override {
        auto it = parameters.find({spell.GetID(), index});
        return it == parameters.end() ? 0.0f : it->second;
    }
    void OnOwnerHit(CGdEntity& spell, CGdEntity& struck, uint32_t flag) override {
        log.push_back("spell " + std::to_string(spell.GetID()) + " owner hit " + std::to_string(struck.GetID()) +
                      " flag " + std::to_string(flag));
    }
    float GetEffectBonusValue(const CGdAbilityBase&) const override { return bonus; }
    void FireSalvo(CGdAbilityBase&, CGdEntity& target, CGdShotList& shots) override {
        shots.emplace_back(&target, 0.0f);
        for (CGdEntity* entity : salvo) shots.emplace_back(entity, 1.0f);
    }
    void CollectInArc(uint8_t, const CMatVector2&, const CMatVector2&, float halfAngle, const CMatVector2&,
                      float radius, uint64_t mask, CGdShotList& out) override {
        log.push_back("arc " + std::to_string(int(halfAngle * 10)) + " radius " + std::to_string(int(radius)) +
                      " mask " + std::to_string(mask));
        out.insert(out.end(), arc.begin(), arc.end());
    }
    CGdEntity* NewArrow(uint32_t kind, uint32_t shooterId, uint8_t team, const CGdTarget& target, float speed,
                        const CGtAttack&) override {
        log.push_back("arrow " + std::to_string(kind) + " from " + std::to_string(shooterId) + " team " +
                      std::to_string(team) + " at " + std::to_string(target.Ref.ID) + " speed " +
                      std::to_string(int(speed)));
        return nullptr;
    }
    std::map<std::pair<uint32_t, uint32_t>, float> parameters;
    float bonus = 0.0f;
    std::vector<CGdEntity*> salvo;
    CGdShotList arc;
    std::vector<std::string> log;
};

class RecordingVisuals : public IGdJobVisuals {
public:
    void PlayEffect(const CGdEntityRef& from, const CGdEntityRef& to, const std::string& file) override {
        log.push_back(std::to_string(from.ID) + " " + std::to_string(to.ID) + " " + file);
    }
    std::vector<std::string> log;
};

// Spells that note their end.
class EndingSpells : public CasterSpells {
public:
    void End(CGdEntity& spell) override { ended.push_back(spell.GetID()); }
    std::vector<uint32_t> ended;
};

class TimedJobTest : public CombatTest {
protected:
    // The combat kit's tables and a builder of unit 188.
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = CombatTables();
        for (FmtResChunk& chunk : tables) {
            if (chunk.id == 9006) chunk.entries.push_back(RtsUnit(188, 1, false));
        }
        return tables;
    }
    void SetUp() override {
        CombatTest::SetUp();
        IGdSpellEntities::Set(&ending);
        IGdJobData::Set(&data);
        IGdResMain::Set(&records);
        IGdJobSpells::Set(&jobSpells);
        IGdJobVisuals::Set(&visuals);
        CDbgLogger::GetInstance().ClearConsole();
        Clock().SetStep(500);
    }
    void TearDown() override {
        CombatTest::TearDown();
        IGdJobData::Set(nullptr);
        IGdResMain::Set(nullptr);
        IGdJobSpells::Set(nullptr);
        IGdJobVisuals::Set(nullptr);
    }
    static CGdTriggerManager& Clock() { return CGdTriggerManager::GetInstance(); }

    // The (step, key) events of the trigger, in step order.
    static std::vector<std::pair<uint32_t, uint32_t>> Events(const CGdTriggerBase* trigger) {
        std::vector<std::pair<uint32_t, uint32_t>> events;
        for (const auto& [step, list] : Clock().GetSchedule()) {
            for (const auto& event : list) {
                if (event.trigger == trigger) events.emplace_back(step, event.key);
            }
        }
        return events;
    }
    static CGtAttack Attack(uint32_t fightDuration, std::vector<CGtAttack::SDamage> damage = {{1, 10.0f, 14.0f}}) {
        CGtAttack attack;
        attack.SetFightDuration(fightDuration);
        attack.SetWeaponType(1);
        attack.GetDamage() = std::move(damage);
        return attack;
    }
    static CGdTarget TargetOf(const CGdEntity& entity) {
        CGdTarget target;
        entity.FillTarget(target);
        return target;
    }
    static std::string CrcFeed(const CGdJob& job) {
        CBaseMemoryStreamOutput out;
        job.Crc(out);
        return Bytes(out);
    }
    static uint32_t CrcOf(const CGdJob& job) {
        CBaseChecksum32 crc;
        job.Crc(crc);
        return crc.GetRegister();
    }

    TestJobData data;
    TestSpellRecords records;
    RecordingJobSpells jobSpells;
    RecordingVisuals visuals;
    EndingSpells ending;
};
