/*
 * Gives spell tests a small world that is moved step by step, and three records to check: notes of
 * announced effects, hits on an entity, and wakes of watched spells. A fixture's SpellRecords
 * enter the base tables through Tables, and SetUp hooks the notes up as a listener. Hits are
 * gathered by a spell of the kit's own, placed on the entity to be observed. Step moves the clock,
 * writes down which watched spells are due and then runs the triggers, so Watch has to be called
 * before the steps of interest.
 */
#include "GdSpellTestKit.h"

#include <cmath>
#include <cstdio>

#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "GdEntityQuadTree.h"
#include "GdIdAdministration.h"
#include "GdRandomGenerator.h"

FmtSpellRecord SpellTestRecord(uint32_t id, uint8_t stacking,
                               const std::vector<SSpellTestParameter>& parameters, uint8_t damageType) {
    FmtSpellRecord spell = SpellRecord(id, 1, 0x1, damageType);
    spell.byte3 = stacking;
    for (const SSpellTestParameter& p : parameters) spell.parameters.push_back({p.key, p.value, p.kind});
    return spell;
}

namespace {
// A missing entity is written as 0, so a note keeps its number of fields.
std::string SpellNoteId(const CGdEntity* entity) {
    return std::to_string(entity ? entity->GetID() : 0);
}
}  // namespace

void SpellNotes::OnSpellEffect(CGdEntity* source, CGdEntity* target, uint32_t spellId) {
    lines.push_back("effect " + SpellNoteId(source) + " " + SpellNoteId(target) + " " +
                    std::to_string(spellId));
}
void SpellNotes::OnSpellEffectBuilding(CGdEntity* source, CGdEntity* target, uint32_t spellId) {
    lines.push_back("building " + SpellNoteId(source) + " " + SpellNoteId(target) + " " +
                    std::to_string(spellId));
}
void SpellNotes::OnSpellEvent15(CGdEntity* source, CGdEntity* target, uint32_t spellId) {
    lines.push_back("event15 " + SpellNoteId(source) + " " + SpellNoteId(target) + " " +
                    std::to_string(spellId));
}
void SpellNotes::OnSpellEffectAtPosition(uint32_t spellId, const CMatVector3& position) {
    char text[96];
    std::snprintf(text, sizeof text, "position %u %g %g %g", spellId, position.x, position.y, position.z);
    lines.emplace_back(text);
}
void SpellNotes::OnSpellEffectLink(CGdEntity* source, CGdEntity* target, uint32_t spellId) {
    lines.push_back("link " + SpellNoteId(source) + " " + SpellNoteId(target) + " " +
                    std::to_string(spellId));
}
void SpellNotes::OnSpellEffectFigure(CGdEntity* figure, CGdEntity* spell) {
    lines.push_back("figure " + SpellNoteId(figure) + " " + SpellNoteId(spell));
}
// The space after the kind belongs to the match, so "event" does not find "event15" lines.
// Searching at position 0 alone keeps it to the start of the line.
std::vector<std::string> SpellNotes::Of(const std::string& kind) const {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (line.rfind(kind + " ", 0) == 0) out.push_back(line);
    }
    return out;
}

namespace {
CGdTarget SpellHitLogTarget(const CGdEntity& entity) {
    CGdTarget target;
    entity.FillTarget(target);
    return target;
}
}  // namespace

SpellHitLog::SpellHitLog(CGdEntity& entity)
    : CGdSpellBase(0, 255, kSpellId, 1.0f, SpellHitLogTarget(entity), false) {}

// The log is handed to the administration as an entity, and the tests do not delete it. The
// reference holds as long as that entity lives.
SpellHitLog& SpellHitLog::On(CGdEntity& entity) {
    auto* log = new SpellHitLog(entity);
    CGdIdAdministration::GetInstance().AddEntity(log);
    return *log;
}

// One line for each hit: attacker, hit kind, then kind:amount for each part, as in "0 3 8:7". Six
// digits are kept, so 300000 is written out but 1000000 would read 1e+06.
void SpellHitLog::OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList& damage) {
    std::string line = SpellNoteId(attacker) + " " + std::to_string(kind);
    for (const SGdDamage& part : damage) {
        char text[48];
        std::snprintf(text, sizeof text, " %u:%g", part.kind, part.amount);
        line += text;
    }
    hits.push_back(line);
}

// Only the spell chunk is extended. The hit log is a spell itself, so its record is added along
// with the fixture's.
std::vector<FmtResChunk> SpellWorldTest::Tables() {
    std::vector<FmtResChunk> tables = CombatAtBuildingsTest::Tables();
    for (FmtResChunk& chunk : tables) {
        if (chunk.id != 9002) continue;
        for (const FmtSpellRecord& record : SpellRecords()) chunk.entries.push_back(FmtBlob(record));
        chunk.entries.push_back(FmtBlob(SpellTestRecord(SpellHitLog::kSpellId, 0)));
    }
    return tables;
}

void SpellWorldTest::SetUp() {
    CombatAtBuildingsTest::SetUp();
    IGdSpellEntities::Set(nullptr);
    if (!CGdEntityQuadTree::GetInstance()) CGdEntityQuadTree::CreateInstance(64, 64);
    Admin().AddListener(&notes, "SpellWorldTest");
}

void SpellWorldTest::TearDown() {
    // Unhooked before the base teardown, so that nothing it does is still reported to the notes.
    Admin().RemoveListener(&notes);
    CombatAtBuildingsTest::TearDown();
}

CGdFigure* SpellWorldTest::Figure(float x, float z, uint8_t team, uint16_t level) {
    CGdFigure* figure = Warrior(x, z, team);
    figure->SetLevel(level);
    return figure;
}

CGdTarget SpellWorldTest::TargetOf(const CGdEntity& entity) {
    CGdTarget target;
    entity.FillTarget(target);
    return target;
}

CMatVector2 SpellWorldTest::Ground(const CGdEntity& entity) {
    // Throws std::bad_cast for an entity without a position. The world's z becomes y of the
    // result.
    const CMatVector3& at = dynamic_cast<const CGdEntityPositioned&>(entity).GetWorldPosition();
    return CMatVector2(at.x, at.z);
}

float SpellWorldTest::Distance(const CMatVector2& a, const CMatVector2& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

void SpellWorldTest::SeedRandom(uint32_t seed) {
    CGdRandomGenerator::GetInstance().GetRandom().Seed(seed);
}

void SpellWorldTest::Watch(const CGdEntity& spell) {
    m_Watched.push_back(spell.GetID());
}

// Reads the pending events out of their saved form, so the order here must match what TriggerSave
// writes: version, count, then step and key for each event.
std::vector<std::pair<uint32_t, uint8_t>> SpellWorldTest::EventsOf(CGdEntity& spell) {
    CBaseMemoryStreamOutput out;
    CGdTriggerManager::GetInstance().TriggerSave(&spell, out);
    const std::string bytes = BytesOf(out);
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    uint8_t version = 0;
    uint16_t count = 0;
    in >> version >> count;
    std::vector<std::pair<uint32_t, uint8_t>> events(count);
    for (auto& [step, key] : events) in >> step >> key;
    return events;
}

void SpellWorldTest::Step() {
    CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
    const uint32_t step = clock.GetStep() + 1;
    clock.SetStep(step);
    // Wakes are noted before TriggerRun, since running the triggers may use up an event or end its
    // spell. Ids are kept instead of pointers, so a spell that is gone is simply passed over.
    for (uint32_t id : m_Watched) {
        CGdEntity* spell = Admin().GetEntity(id);
        if (!spell) continue;
        for (const auto& [at, key] : EventsOf(*spell)) {
            if (at == step) wakes.push_back({id, step, key});
        }
    }
    clock.TriggerRun();
}

void SpellWorldTest::StepTo(uint32_t step) {
    while (Now() < step) Step();
}
