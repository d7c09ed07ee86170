/*
 * The fixture replaces the game's services with doubles for the length of one test and starts the
 * clock at step 500. The doubles answer from maps and lists that a test fills beforehand, and
 * several also write down what they were asked as text or records to compare afterwards. Jobs run
 * inside a chain that notes the step and reason of each end and then drops the job. The static
 * helpers read the trigger schedule, build attacks and targets, and expose what a job feeds into
 * its checksum.
 */
#include "GdTimedJobTestKit.h"

NotingChain::NotingChain(CGdFigure& owner, uint32_t spell)
    : CGdJobChain(CHAIN_CAST_SPELL, owner), m_Spell(spell) {}

// The note is taken before the job goes. The chain owns the job, so a pointer that Run returned
// must not be dereferenced once its end shows up in `ends`.
void NotingChain::OnJobEnd(int reason) {
    ends.emplace_back(CGdTriggerManager::GetInstance().GetStep(), reason);
    DeleteCurrentJob();
}

uint32_t NotingChain::GetSpell() const {
    return m_Spell;
}

// A type without an entry lasts 0 ms, which is how tests reach the one-step minimum of the job
// lengths.
int32_t TestJobData::JobDurationGet(uint32_t type) const {
    auto it = durations.find(type);
    return it == durations.end() ? 0 : it->second;
}

uint32_t TestSpellRecords::SpellGetOrderValue(uint32_t) const {
    return 0;
}

// Each question is noted, even one without a stored answer. Power and argument are only recorded
// and do not change the answer.
float TestSpellRecords::SpellGetParameterValue(uint32_t spell, uint8_t key, float power,
                                               uint16_t argument) const {
    asked.push_back({spell, key, power, argument});
    auto it = parameters.find({spell, key});
    return it == parameters.end() ? 0.0f : it->second;
}

// The key is the entity's ID and the index, so a test can prepare an answer without holding the
// entity.
float RecordingJobSpells::GetParameter(const CGdEntity& spell, uint32_t index, uint32_t) const {
    auto it = parameters.find({spell.GetID(), index});
    return it == parameters.end() ? 0.0f : it->second;
}

void RecordingJobSpells::OnOwnerHit(CGdEntity& spell, CGdEntity& struck, uint32_t flag) {
    log.push_back("spell " + std::to_string(spell.GetID()) + " owner hit " + std::to_string(struck.GetID()) +
                  " flag " + std::to_string(flag));
}

float RecordingJobSpells::GetEffectBonusValue(const CGdAbilityBase&) const {
    return bonus;
}

// The target itself comes first with 0.0f, then the prepared `salvo` with 1.0f each. Shots are
// appended, so what the list already held stays.
void RecordingJobSpells::FireSalvo(CGdAbilityBase&, CGdEntity& target, CGdShotList& shots) {
    shots.emplace_back(&target, 0.0f);
    for (CGdEntity* entity : salvo) shots.emplace_back(entity, 1.0f);
}

// The half angle is logged in tenths and cut to a whole number: 0.5 gives "arc 5". The prepared
// `arc` is handed out whatever the geometry or mask.
void RecordingJobSpells::CollectInArc(uint8_t, const CMatVector2&, const CMatVector2&, float halfAngle,
                                      const CMatVector2&, float radius, uint64_t mask, CGdShotList& out) {
    log.push_back("arc " + std::to_string(int(halfAngle * 10)) + " radius " + std::to_string(int(radius)) +
                  " mask " + std::to_string(mask));
    out.insert(out.end(), arc.begin(), arc.end());
}

// Only the request is logged, with the speed cut to a whole number. The null result means that no
// projectile comes into being.
CGdEntity* RecordingJobSpells::NewArrow(uint32_t kind, uint32_t shooterId, uint8_t team,
                                        const CGdTarget& target, float speed, const CGtAttack&) {
    log.push_back("arrow " + std::to_string(kind) + " from " + std::to_string(shooterId) + " team " +
                  std::to_string(team) + " at " + std::to_string(target.Ref.ID) + " speed " +
                  std::to_string(int(speed)));
    return nullptr;
}

void RecordingVisuals::PlayEffect(const CGdEntityRef& from, const CGdEntityRef& to, const std::string& file) {
    log.push_back(std::to_string(from.ID) + " " + std::to_string(to.ID) + " " + file);
}

void EndingSpells::End(CGdEntity& spell) {
    ended.push_back(spell.GetID());
}

// Extends only the chunk with id 9006 and passes the other chunks on unchanged.
std::vector<FmtResChunk> TimedJobTest::Tables() {
    std::vector<FmtResChunk> tables = CombatTables();
    for (FmtResChunk& chunk : tables) {
        if (chunk.id == 9006) chunk.entries.push_back(RtsUnit(188, 1, false));
    }
    return tables;
}

// The base runs first, so the doubles set here are the ones in force when the test begins.
// Clearing the console keeps messages from the set-up out of the warnings a test compares.
void TimedJobTest::SetUp() {
    CombatTest::SetUp();
    IGdSpellEntities::Set(&ending);
    IGdJobData::Set(&data);
    IGdResMain::Set(&records);
    IGdJobSpells::Set(&jobSpells);
    IGdJobVisuals::Set(&visuals);
    CDbgLogger::GetInstance().ClearConsole();
    Clock().SetStep(500);
}

// The base is torn down while these doubles are still registered. Afterwards the pointers are
// cleared, because they point at members that die with the fixture.
void TimedJobTest::TearDown() {
    CombatTest::TearDown();
    IGdJobData::Set(nullptr);
    IGdResMain::Set(nullptr);
    IGdJobSpells::Set(nullptr);
    IGdJobVisuals::Set(nullptr);
}

// The trigger is compared by address and never dereferenced, so a test may pass the pointer of a
// deleted job to see that its events are gone.
std::vector<std::pair<uint32_t, uint32_t>> TimedJobTest::Events(const CGdTriggerBase* trigger) {
    std::vector<std::pair<uint32_t, uint32_t>> events;
    for (const auto& [step, list] : Clock().GetSchedule()) {
        for (const auto& event : list) {
            if (event.trigger == trigger) events.emplace_back(step, event.key);
        }
    }
    return events;
}

CGtAttack TimedJobTest::Attack(uint32_t fightDuration, std::vector<CGtAttack::SDamage> damage) {
    CGtAttack attack;
    attack.SetFightDuration(fightDuration);
    attack.SetWeaponType(1);
    attack.GetDamage() = std::move(damage);
    return attack;
}

CGdTarget TimedJobTest::TargetOf(const CGdEntity& entity) {
    CGdTarget target;
    entity.FillTarget(target);
    return target;
}

// The job writes its checksum input into a plain stream here, so tests can compare the bytes fed
// in and not just the sum.
std::string TimedJobTest::CrcFeed(const CGdJob& job) {
    CBaseMemoryStreamOutput out;
    job.Crc(out);
    return Bytes(out);
}

uint32_t TimedJobTest::CrcOf(const CGdJob& job) {
    CBaseChecksum32 crc;
    job.Crc(crc);
    return crc.GetRegister();
}
