/*
 * Runs cone attacks that reach further step by step, and the repeated damage that can follow them.
 * A breath fixes its origin, direction and parameters at casting, does its first step in the
 * constructor and then one step per Trigger call; m_Hit remembers who was reached, so nobody is
 * hit twice. Those hurt are passed to the spell factory, with m_ParameterSpellCastedBySpell as the
 * spell to cast on them. The damage-over-time classes apply a tick at casting and re-arm their own
 * timer until their count is reached. The concrete subclasses only supply a constant SKind record.
 */
#include "GdSpellBreath.h"

#include <stdexcept>
#include <string>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdEntityPositioned.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdSpellFactory.h"
#include "GdSpellIdSet.h"
#include "GdSpellTargetCollector.h"
#include "GdTriggerManager.h"
#include "ResSpell.h"

namespace {
constexpr float kBreathHalfAngle = 45.0f;
constexpr uint32_t kBreathAcid = 8;
constexpr uint32_t kBreathFire = 4;
constexpr uint32_t kBreathIce = 5;

const CGdEntityPositioned* BreathFlyingTarget(const CGdSpellBase& spell) {
    // The recorded category is checked first: a target not recorded as a figure gives null, and
    // m_TargetFlying then stays 0.
    return spell.GetTargetRecord().Ref.Category == CGdEntity::CATEGORY_FIGURE ? spell.GetTarget() : nullptr;
}
}  // namespace

CGdSpellBreath::CGdSpellBreath(const SKind& kind, uint32_t source, uint8_t sourceTeam, float power,
                               const CGdTarget& target, uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true), m_Kind(kind) {
    // Registration comes before the check for a caster, and the destructor removes it with the
    // same key, so a breath that ends right here is unregistered as well.
    CGdTriggerManager::GetInstance().TriggerAddEveryStep(this, kind.key);
    const CGdEntityPositioned* caster = GetSource();
    if (!caster) {
        End();
        return;
    }
    const CMatVector3& origin = caster->GetWorldPosition();
    // The breath works on the ground plane: the y of this CMatVector2 holds the world z.
    m_SourcePosition = CMatVector2(origin.x, origin.z);
    m_TargetPosition = UpdateTargetPosition();
    // The masked flag is stored as it is, so test it against 0 and not against 1. It is read once
    // at casting; a target that lands or takes off later does not change who can be reached.
    if (const auto* figure = dynamic_cast<const CGdFigure*>(BreathFlyingTarget(*this)))
        m_TargetFlying = int32_t(figure->GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    m_ParameterImpactDuartion = GetParameter(20);
    m_ParameterImpactRange = GetParameter(10);
    m_ParameterSpellCastedBySpell = GetCountParameter(19);
    m_ParameterTargetsMax = GetCountParameter(17);
    m_ParameterLifeDelta = GetParameter(9);
    // With the caster in the set from the start, the insert in RunStep fails for it, so it is not
    // hit by its own breath.
    m_Hit.insert(GetSourceID());
    // The first step runs at once. With a duration of 0 it is also the last, as the check at the
    // end of RunStep is then met.
    RunStep();
}

CGdSpellBreath::CGdSpellBreath(const SKind& kind, uint32_t spellId, CBaseStreamInput& in, int mode,
                               CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(spellId, in, mode, links), m_Kind(kind) {
    // Past this point the fields are read in the order in which Save and WriteFields put them; a
    // new field needs both places and a new kVersion.
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion) {
        throw std::runtime_error(std::string(kind.className) + "::" + kind.className +
                                 ": save file: wrong version!");
    }
    in >> m_TargetFlying >> m_TargetsDone >> m_ParameterImpactDuartion >> m_ParameterImpactRange >>
        m_ParameterLifeDelta >> m_ParameterSpellCastedBySpell >> m_ParameterTargetsMax >> m_CurrentRange >>
        m_TriggerCount >> m_SourcePosition.x >> m_SourcePosition.y >> m_TargetPosition.x >>
        m_TargetPosition.y;
    LoadSpellIdSet(in, m_Hit);
}

CGdSpellBreath::~CGdSpellBreath() {
    CGdTriggerManager::GetInstance().TriggerRemoveEveryStep(this, m_Kind.key);
}

int CGdSpellBreath::Trigger(uint32_t) {
    // Until it is deleted after the step it ended in, an ended breath reaches nobody.
    if (!IsEnded()) RunStep();
    return 1;
}

bool CGdSpellBreath::CasterAllowsHits() const {
    // Only a kind that asks for it depends on the caster. When this gives false, RunStep leaves
    // m_Hit untouched, while the range and the step count go on.
    if (!m_Kind.needsLivingCaster) return true;
    const CGdEntity* caster = CGdIdAdministration::GetInstance().GetEntity(GetSourceID());
    return caster && caster->GetCategory() != 0 && caster->GetID() != 0 && caster->IsAlive();
}

void CGdSpellBreath::RunStep() {
    ++m_TriggerCount;
    // Without a duration the cone has its full range at once.
    if (m_ParameterImpactDuartion > 0.0f) {
        // A step stands for 100 milliseconds. A range of 10 over 500 milliseconds adds 2 per step,
        // so the fifth step reaches 10, and 5 * 100 >= 500 ends the breath in that same step.
        m_CurrentRange = float(double(m_CurrentRange) +
                               double(m_ParameterImpactRange) * 100.0 / double(m_ParameterImpactDuartion));
    } else {
        m_CurrentRange = m_ParameterImpactRange;
    }
    CCollectorArc cone(GetSourceTeam(), m_SourcePosition, m_TargetPosition, kBreathHalfAngle, false);
    CGdSpellTargetList reached;
    // The last two flags are opposites, so one search takes either walking or flying figures,
    // depending on the target at casting.
    cone.Collect(m_SourcePosition, m_CurrentRange, m_ParameterTargetsMax, reached,
                 CGdSpellTargetCollector::kFigures | CGdSpellTargetCollector::kBuildings, false,
                 GetSourceID(), m_TargetFlying == 0, m_TargetFlying != 0);
    if (CasterAllowsHits()) {
        for (const CGdSpellTarget& entry : reached) {
            CGdEntityPositioned* entity = entry.Entity;
            // The id goes in before the hit test, so an entity that resists or is immune gets no
            // second test when the longer cone of a later step reaches it again.
            if (!m_Hit.insert(entity->GetID()).second) continue;
            // Result 2 is a resistance and 1 an immunity; both only add hate and show an effect.
            // Any other result takes the damage first and then gets the follow-up spell, cast with
            // the source, team and power of the breath.
            switch (TestHit(entity, 3, {{m_Kind.damageType, m_ParameterLifeDelta}}, GetSource(), true)) {
                case 2:
                    AddHateToSource(HATE_RESISTED, entity);
                    ShowResistEffect(entity);
                    break;
                case 1:
                    AddHateToSource(HATE_IMMUNE, entity);
                    ShowResistEffect(entity);
                    break;
                default: {
                    TakeSpellHit(entity, m_Kind.damageType, m_ParameterLifeDelta);
                    CGdTarget target;
                    entity->FillTarget(target);
                    CGdSpellFactory::GetInstance().Create(GetSourceID(), GetSourceTeam(), GetPower(),
                                                          m_ParameterSpellCastedBySpell, target);
                    break;
                }
            }
            ++m_TargetsDone;
            // Counted after the hit, so with a maximum of 3 the third entity is still treated in
            // full; the break then leaves the rest of this step's list alone.
            if (m_TargetsDone >= m_ParameterTargetsMax) {
                End();
                break;
            }
        }
    }
    if (double(m_TriggerCount) * 100.0 >= double(m_ParameterImpactDuartion)) End();
}

// Shared by Save and Crc, so that the stored fields and the checked fields stay the same. The
// version byte is written by Save alone.
void CGdSpellBreath::WriteFields(CBaseStreamOutput& out) const {
    out << m_TargetFlying << m_TargetsDone << m_ParameterImpactDuartion << m_ParameterImpactRange
        << m_ParameterLifeDelta << m_ParameterSpellCastedBySpell << m_ParameterTargetsMax << m_CurrentRange
        << m_TriggerCount << m_SourcePosition.x << m_SourcePosition.y << m_TargetPosition.x
        << m_TargetPosition.y;
    SaveSpellIdSet(out, m_Hit);
}

void CGdSpellBreath::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    if (mode == 1) return;
    out << kVersion;
    WriteFields(out);
}

void CGdSpellBreath::Crc(CBaseStreamOutput& checksum) const {
    CGdSpellBase::Crc(checksum);
    WriteFields(checksum);
}

void CGdSpellBreath::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, m_Kind.className);
    out << "TargetFlying: " << int(m_TargetFlying) << "\n";
    out << "TargetsDone: " << unsigned(m_TargetsDone) << "\n";
    out << "ParameterImpactDuartion: " << m_ParameterImpactDuartion << "\n";
    out << "ParameterImpactRange: " << m_ParameterImpactRange << "\n";
    out << "ParameterLifeDelta: " << m_ParameterLifeDelta << "\n";
    out << "ParameterSpellCastedBySpell: " << unsigned(m_ParameterSpellCastedBySpell) << "\n";
    out << "ParameterTargetsMax: " << unsigned(m_ParameterTargetsMax) << "\n";
    out << "CurrentRange: " << m_CurrentRange << "\n";
    out << "TriggerCount: " << unsigned(m_TriggerCount) << "\n";
    out << "CoordSource: " << m_SourcePosition.x << ", " << m_SourcePosition.y << "\n";
    out << "CoordTarget: " << m_TargetPosition.x << ", " << m_TargetPosition.y << "\n";
    out << "Hit: " << unsigned(m_Hit.size()) << "\n";
    for (uint32_t id : m_Hit) out << "ID: " << unsigned(id) << "\n";
    DumpClassFooter(out, m_Kind.className);
}

namespace {
// These records need static lifetime: a spell keeps only a reference to its kind, and a breath
// still reads the key from it in its destructor.
constexpr CGdSpellBreath::SKind kAcidBreathKind{"CGdSpellAcidBreath", CGdSpellAcidBreath::kKey, kBreathAcid,
                                                false};
constexpr CGdSpellBreath::SKind kFireBreathKind{"CGdSpellFireBreath", CGdSpellFireBreath::kKey, kBreathFire,
                                                true};
constexpr CGdSpellBreath::SKind kIceBreathKind{"CGdSpellIceBreath", CGdSpellIceBreath::kKey, kBreathIce,
                                               false};
constexpr CGdSpellBreathDOT::SKind kAcidBreathDOTKind{"CGdSpellAcidBreathDOT", CGdSpellAcidBreathDOT::kKey,
                                                      kBreathAcid};
constexpr CGdSpellBreathDOT::SKind kFireBreathDOTKind{"CGdSpellFireBreathDOT", CGdSpellFireBreathDOT::kKey,
                                                      kBreathFire};
constexpr CGdSpellBreathDOT::SKind kIceBreathDOTKind{"CGdSpellIceBreathDOT", CGdSpellIceBreathDOT::kKey,
                                                     kBreathIce};
}  // namespace

CGdSpellAcidBreath::CGdSpellAcidBreath(uint32_t source, uint8_t sourceTeam, float power,
                                       const CGdTarget& target, uint32_t spellId)
    : CGdSpellBreath(kAcidBreathKind, source, sourceTeam, power, target, spellId) {}
CGdSpellAcidBreath::CGdSpellAcidBreath(uint32_t spellId, CBaseStreamInput& in, int mode,
                                       CGdListenerLoadSaveLoad* links)
    : CGdSpellBreath(kAcidBreathKind, spellId, in, mode, links) {}

CGdSpellFireBreath::CGdSpellFireBreath(uint32_t source, uint8_t sourceTeam, float power,
                                       const CGdTarget& target, uint32_t spellId)
    : CGdSpellBreath(kFireBreathKind, source, sourceTeam, power, target, spellId) {}
CGdSpellFireBreath::CGdSpellFireBreath(uint32_t spellId, CBaseStreamInput& in, int mode,
                                       CGdListenerLoadSaveLoad* links)
    : CGdSpellBreath(kFireBreathKind, spellId, in, mode, links) {}

CGdSpellIceBreath::CGdSpellIceBreath(uint32_t source, uint8_t sourceTeam, float power,
                                     const CGdTarget& target, uint32_t spellId)
    : CGdSpellBreath(kIceBreathKind, source, sourceTeam, power, target, spellId) {}
CGdSpellIceBreath::CGdSpellIceBreath(uint32_t spellId, CBaseStreamInput& in, int mode,
                                     CGdListenerLoadSaveLoad* links)
    : CGdSpellBreath(kIceBreathKind, spellId, in, mode, links) {}

CGdSpellBreathDOT::CGdSpellBreathDOT(const SKind& kind, uint32_t source, uint8_t sourceTeam, float power,
                                     const CGdTarget& target, uint32_t spellId)
    : CGdSpellRecorded(kind.className, source, sourceTeam, spellId, power, target), m_Kind(kind) {
    // The first tick falls in the constructor, so a target that is dead or not attackable ends the
    // spell before any timer is set.
    Tick(power);
}

CGdSpellBreathDOT::CGdSpellBreathDOT(const SKind& kind, uint32_t spellId, CBaseStreamInput& in, int mode,
                                     CGdListenerLoadSaveLoad* links)
    : CGdSpellRecorded(kind.className, spellId, in, mode, links), m_Kind(kind) {
    // A base constructor cannot reach this class's overrides, so the count that WriteFields adds
    // is read here, after CGdSpellRecorded has read its own part.
    if (mode != 1) in >> m_TriggerCount;
}

int CGdSpellBreathDOT::Trigger(uint32_t) {
    Tick(GetPower());
    return 1;
}

void CGdSpellBreathDOT::Tick(float power) {
    // Looked up anew at each tick, as the target may have died since the last one, even from that
    // tick's own damage.
    CGdEntity* target = GetTargetRecord().Ref.GetLivingEntity();
    if (!target || !target->IsAttackableBy(nullptr)) {
        End();
        return;
    }
    const float damage = GetRecord().GetParameterValue(13, power, 0);
    if (m_TriggerCount == 0) ShowBuffEffect(target);
    TakeSpellHit(target, m_Kind.damageType, damage);
    ++m_TriggerCount;
    // With a count of 3 the ticks leave m_TriggerCount at 1, 2 and 3: the first two arm the next
    // timer and the third ends the spell. A count of 0 or 1 gives a single tick.
    if (m_TriggerCount < GetCountParameter(11)) {
        TriggerAddDelayed(GetDurationSteps(12), m_Kind.key);
    } else {
        End();
    }
}

void CGdSpellBreathDOT::WriteFields(CBaseStreamOutput& out) const {
    out << m_TriggerCount;
}

void CGdSpellBreathDOT::DumpFields(CBaseStreamTextOutput& out) const {
    out << "TriggerCount: " << unsigned(m_TriggerCount) << "\n";
}

CGdSpellAcidBreathDOT::CGdSpellAcidBreathDOT(uint32_t source, uint8_t sourceTeam, float power,
                                             const CGdTarget& target, uint32_t spellId)
    : CGdSpellBreathDOT(kAcidBreathDOTKind, source, sourceTeam, power, target, spellId) {}
CGdSpellAcidBreathDOT::CGdSpellAcidBreathDOT(uint32_t spellId, CBaseStreamInput& in, int mode,
                                             CGdListenerLoadSaveLoad* links)
    : CGdSpellBreathDOT(kAcidBreathDOTKind, spellId, in, mode, links) {}

CGdSpellFireBreathDOT::CGdSpellFireBreathDOT(uint32_t source, uint8_t sourceTeam, float power,
                                             const CGdTarget& target, uint32_t spellId)
    : CGdSpellBreathDOT(kFireBreathDOTKind, source, sourceTeam, power, target, spellId) {}
CGdSpellFireBreathDOT::CGdSpellFireBreathDOT(uint32_t spellId, CBaseStreamInput& in, int mode,
                                             CGdListenerLoadSaveLoad* links)
    : CGdSpellBreathDOT(kFireBreathDOTKind, spellId, in, mode, links) {}

CGdSpellIceBreathDOT::CGdSpellIceBreathDOT(uint32_t source, uint8_t sourceTeam, float power,
                                           const CGdTarget& target, uint32_t spellId)
    : CGdSpellBreathDOT(kIceBreathDOTKind, source, sourceTeam, power, target, spellId) {}
CGdSpellIceBreathDOT::CGdSpellIceBreathDOT(uint32_t spellId, CBaseStreamInput& in, int mode,
                                           CGdListenerLoadSaveLoad* links)
    : CGdSpellBreathDOT(kIceBreathDOTKind, spellId, in, mode, links) {}
