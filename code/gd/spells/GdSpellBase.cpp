/*
 * Carries the common life of a spell from creation to its end. A new spell ends an earlier one if
 * the stacking test says so, links itself to its living target and then wakes through events
 * booked with the step clock; End takes back the link and the events exactly once. The flags tie
 * this together: booking sets the scheduled bit, and End uses it to decide whether the clock must
 * be cleared. Loading restores the fields only and neither links nor books anything. The remaining
 * helpers give spell classes parameters, hits, healing, threat and visual notifications, looking
 * entities up by id each time because they may be gone.
 */
#include "GdSpellBase.h"

#include <memory>
#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAbilityBase.h"
#include "GdAspect.h"
#include "GdAspectAttributes.h"
#include "GdAspectHate.h"
#include "GdEntityPositioned.h"
#include "GdFigure.h"
#include "GdFigureAttackManager.h"
#include "GdIdAdministration.h"
#include "GdJobManager.h"
#include "GdJobsFreeze.h"
#include "GdRandomGenerator.h"
#include "GdSpellCasting.h"
#include "GdSpellTargetCollector.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"
#include "ResMain.h"
#include "ResSpell.h"

namespace {
// The two results of the stacking test for which the constructor ends the earlier spell; any other
// result leaves it running beside the new one.
constexpr uint32_t kStackEndsEarlier = 2;
constexpr uint32_t kStackReplaces = 3;
constexpr int32_t kHealRefusingAbility = 442;
constexpr uint32_t kTalkJob = 13;
constexpr uint32_t kSpellHit = 3;

CGdIdAdministration& SpellAdmin() {
    return CGdIdAdministration::GetInstance();
}
// Accepts null and returns null for it, so the result of an id lookup can be passed straight in.
CGdEntityPositioned* SpellPlaced(CGdEntity* entity) {
    return dynamic_cast<CGdEntityPositioned*>(entity);
}
}  // namespace

CGdSpellBase::CGdSpellBase(uint32_t source, uint8_t sourceTeam, uint32_t spellId, float power,
                           const CGdTarget& target, bool showCast)
    : CGdEntity(CATEGORY_SPELL, 0),
      m_Source(source),
      m_SourceTeam(sourceTeam),
      m_SpellID(spellId),
      m_Target(target),
      m_SpellPower(power),
      m_Record(&CResMain::GetInstance().SpellGet(spellId)) {
    if (m_Target.Ref.Category != CATEGORY_WORLD) {
        CGdEntity* targetEntity = m_Target.Ref.GetEntity();
        if (targetEntity && targetEntity->IsAlive()) {
            // The test and the search for earlier spells run before this spell adds its own link;
            // otherwise the search could find the new spell itself and end it.
            const uint32_t test = SpellTargetTest(spellId, power, m_Target);
            if (test == kStackEndsEarlier || test == kStackReplaces) {
                std::vector<uint32_t> earlier;
                if (targetEntity->CollectSpellLinks(spellId, earlier)) {
                    // Only the first spell found is ended. It is fully constructed, so the virtual
                    // End reaches its own class's version.
                    if (auto* spell = dynamic_cast<CGdSpellBase*>(SpellAdmin().GetEntity(earlier.front())))
                        spell->End();
                }
            }
            // Derived constructors have not run yet, so a virtual call on this object now would
            // still get the base's neutral answers.
            targetEntity->AddSpellLink(GetID(), spellId);
            CGdEntity* caster = SpellAdmin().GetEntity(m_Source);
            if (caster && caster->GetCategory() == CATEGORY_BUILDING) {
                SpellAdmin().NotifySpellEffectBuilding(caster, targetEntity, spellId);
            }
        }
    }
    if (showCast) ShowCastAtTargetPosition();
}

CGdSpellBase::CGdSpellBase(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdEntity(CATEGORY_SPELL, 0, in, mode, links),
      m_SpellID(spellId),
      m_Record(&CResMain::GetInstance().SpellGet(spellId)) {
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != 1 && version != 2)
        throw std::runtime_error("CGdSpellBase::CGdSpellBase: save file: wrong version!");
    in >> m_Source >> m_SourceTeam;
    m_Target.Ref.Load(in);
    in >> m_Target.X >> m_Target.Y;
    uint32_t flags = 0;
    in >> flags;
    // Version 1 stored no power, which therefore stays 0, and only its ended bit is taken over:
    // stored flags of 3 become 1.
    if (version == 1) {
        m_Flags = flags & FLAG_ENDED;
    } else {
        m_Flags = flags;
        in >> m_SpellPower;
    }
}

void CGdSpellBase::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    out << m_SpellID;
    CGdEntity::Save(out, mode, links);
    if (mode == 1) return;
    out << kVersion << m_Source << m_SourceTeam;
    m_Target.Ref.Save(out);
    out << m_Target.X << m_Target.Y << m_Flags << m_SpellPower;
}

// Kept non-virtual and apart from Crc, so that the base block of a dump shows a checksum over the
// base fields alone even when a class extends Crc.
void CGdSpellBase::BaseCrc(CBaseStreamOutput& checksum) const {
    CGdEntity::Crc(checksum);
    checksum << m_SpellID << m_Source << m_SourceTeam;
    m_Target.Crc(checksum);
    checksum << m_Flags << m_SpellPower;
}

void CGdSpellBase::Crc(CBaseStreamOutput& checksum) const {
    BaseCrc(checksum);
}

void CGdSpellBase::DumpBaseBlock(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    BaseCrc(crc);
    out << "# CGdSpellBase #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    out << "SpellID: " << unsigned(m_SpellID) << "\n";
    out << "SpellPower: " << m_SpellPower << "\n";
    out << "Source: " << unsigned(m_Source) << "\n";
    out << "SourceTeam: " << unsigned(m_SourceTeam) << "\n";
    m_Target.DebugDump(out);
    out << "Flags: " << unsigned(m_Flags) << "\n";
    out << "# \\CGdSpellBase #\n";
}

void CGdSpellBase::DebugDump(CBaseStreamTextOutput& out) const {
    DumpBaseBlock(out);
}

// Calls the virtual Crc, so this checksum includes the derived fields. A class dump thus carries
// two checksums, and comparing both tells whether a difference lies in the base or in the class.
void CGdSpellBase::DumpClassHeader(CBaseStreamTextOutput& out, const char* className) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# " << className << " #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    DumpBaseBlock(out);
}

void CGdSpellBase::DumpClassFooter(CBaseStreamTextOutput& out, const char* className) {
    out << "# \\" << className << " #\n";
}

CGdTarget& CGdSpellBase::FillTarget(CGdTarget& target) const {
    target = CGdTarget();
    target.Ref = CGdEntityRef(CATEGORY_SPELL, 0, GetID());
    return target;
}

void CGdSpellBase::End() {
    // Several paths may end the same spell, such as a trigger and a replacing cast; the later
    // calls must do nothing.
    if (IsEnded()) return;
    CGdEntity* targetEntity = m_Target.Ref.Category != CATEGORY_WORLD ? m_Target.Ref.GetEntity() : nullptr;
    // The lookup does not ask for a living entity, so a dead target that still exists loses the
    // link as well.
    if (targetEntity) targetEntity->RemoveSpellLink(GetID());
    m_Flags |= FLAG_ENDED;
    if (m_Flags & FLAG_SCHEDULED) {
        // An ended spell is about to be deleted, so no event may remain that would still wake it.
        CGdTriggerManager::GetInstance().TriggerRemoveAll(this);
        m_Flags &= ~FLAG_SCHEDULED;
    }
    // Comes after the link is removed, so that rebuilding the attacks no longer finds this spell's
    // changes.
    if (ModifiesAttacks() && m_Target.Ref.Category == CATEGORY_FIGURE) {
        if (auto* figure = dynamic_cast<CGdFigure*>(m_Target.Ref.GetEntity()))
            figure->GetAttackManager().SetDirty();
    }
}

// Keys are cut to 8 bits and arguments to 16, so larger values would silently address another
// parameter.
float CGdSpellBase::GetParameter(uint32_t key, uint32_t argument) const {
    return m_Record->GetParameterValue(uint8_t(key), m_SpellPower, uint16_t(argument));
}

CGdEntityPositioned* CGdSpellBase::GetSource() const {
    return SpellPlaced(SpellAdmin().GetEntity(m_Source));
}

CGdEntityPositioned* CGdSpellBase::GetTarget() const {
    return SpellPlaced(m_Target.Ref.GetEntity());
}

// A delay of 0 or -3 is booked as 1; the test is made on the signed value, before the conversion
// would turn a negative one into a huge delay.
void CGdSpellBase::TriggerAddDelayed(int32_t delay, uint32_t key) {
    CGdTriggerManager::GetInstance().TriggerAddDelayed(this, uint32_t(delay < 1 ? 1 : delay), key);
    m_Flags |= FLAG_SCHEDULED;
}

// No clamping happens here: the caller must pass a step after the current one, as
// CGdSpellAttackThisEffect does with `now + 1`.
void CGdSpellBase::TriggerAddAtStep(uint32_t step, uint32_t key) {
    CGdTriggerManager::GetInstance().TriggerAddAtStep(this, step, key);
    m_Flags |= FLAG_SCHEDULED;
}

void CGdSpellBase::ShowHitEffect(CGdEntity* entity) const {
    if (entity) SpellAdmin().NotifySpellEffect(GetSource(), entity, m_SpellID);
}

void CGdSpellBase::ShowResistEffect(CGdEntity* entity) const {
    if (entity) SpellAdmin().NotifySpellEffectLink(GetSource(), entity, m_SpellID);
}

void CGdSpellBase::NotifySpellTargetEvent(CGdEntity* entity) const {
    if (entity) SpellAdmin().NotifySpellEvent15(GetSource(), entity, m_SpellID);
}

// Entities other than figures are passed back without any effect being shown.
CGdEntity* CGdSpellBase::ShowBuffEffect(CGdEntity* entity) {
    if (entity && entity->GetCategory() == CATEGORY_FIGURE)
        SpellAdmin().NotifySpellEffectFigure(entity, this);
    return entity;
}

void CGdSpellBase::ShowCastAtTargetPosition() {
    const CMatVector2 ground = m_Target.GetPosition(true);
    const CGdWorld* world = SpellAdmin().GetWorld();
    // The second ground coordinate becomes z, and y is the height, taken from the terrain or 0
    // without a world.
    CMatVector3 position(ground.x, world ? world->GetHeight(ground.x, ground.y) : 0.0f, ground.y);
    if (m_Target.Ref.Category == CATEGORY_FIGURE) {
        const auto* figure = SpellPlaced(m_Target.Ref.GetEntity());
        // Such a figure supplies its own position, height included, in place of the terrain point.
        if (figure && (figure->GetFlags() & 0x1) == 0) position = figure->GetWorldPosition();
    }
    SpellAdmin().NotifySpellEffectAtPosition(m_SpellID, position);
}

void CGdSpellBase::NotifyShakeAtPosition(float x, float height, float z, double strength) {
    SpellAdmin().NotifySpellEvent20(x, height, z, strength);
}

// Needs both a hate aspect on the entity and a source that still exists, and does nothing
// otherwise. The amounts do not follow the order of the kinds: immune (1) adds the least, resisted
// (0) a medium amount and affected (2) the most.
void CGdSpellBase::AddHateToSource(int32_t kind, CGdEntity* entity) const {
    if (!entity) return;
    auto* hate = dynamic_cast<CGdAspectHate*>(entity->GetAspect(CGdAspect::TYPE_HATE));
    CGdEntity* source = SpellAdmin().GetEntity(m_Source);
    if (!hate || !source) return;
    switch (kind) {
        case HATE_RESISTED:
            hate->AddHateMedium(source->GetRef());
            break;
        case HATE_IMMUNE:
            hate->AddHateLow(source->GetRef());
            break;
        case HATE_AFFECTED:
            hate->AddHateHigh(source->GetRef());
            break;
        default:
            break;
    }
}

void CGdSpellBase::BreakHypnosisAndInvisibility(CGdEntity* entity, bool show) const {
    if (!entity) return;
    // The numbers are spell ids. Hate and effect follow even if none of these spells was linked.
    for (uint32_t spellId : {449u, 86u, 208u, 260u, 261u, 87u, 262u, 321u}) entity->EndSpellLinks(spellId);
    AddHateToSource(HATE_AFFECTED, entity);
    if (show) ShowHitEffect(entity);
}

bool CGdSpellBase::GetDamageType(int32_t& type) const {
    const uint8_t bits = m_Record->GetByte2();
    // Exactly one bit must be set: 0x08 gives type 4, while 0x0C matches no single bit and falls
    // through to type 0.
    for (int32_t i = 0; i < 8; ++i) {
        if (bits == (1u << i)) {
            type = i + 1;
            return true;
        }
    }
    type = 0;
    return false;
}

bool CGdSpellBase::Heal(CGdEntity* entity, float amount, bool noHate) {
    if (!entity) return false;
    CGdAspectHealth* health = entity->GetAspectHealth();
    if (!health || entity->HasAbility(kHealRefusingAbility)) return false;
    CGdEntity* source = SpellAdmin().GetEntity(m_Source);
    if (source) {
        double factor = 1.0;
        // Bonuses add up instead of multiplying: 0.1 and 0.2 make a factor of 1.3. With the source
        // gone, the amount stays as given.
        for (const CGdAbilityBase* ability : source->GetAbilities()) {
            if (ability->IsEffectBonus()) factor += ability->GetHealthBonus();
        }
        amount = float(double(amount) * factor);
    }
    const float before = health->GetCurrent();
    const float after = health->ModifyCurrent(amount);
    const float maximum = health->GetMaximum();
    // Threat follows the health really gained, not the amount asked for: going from 90 to 100 of
    // 100 counts as 0.1, even if 30 was offered. The zero test avoids dividing by an empty
    // maximum.
    const float fraction = maximum != 0.0f ? (after - before) / maximum : 0.0f;
    if (!noHate && source) CGdAspectHate::TransferHate(source->GetRef(), entity->GetRef(), fraction);
    return true;
}

int32_t CGdSpellBase::TestHit(CGdEntity* target, uint32_t kind, CGdDamageList damage,
                              CGdEntityPositioned* source, bool checkImmunity) const {
    if (!target) return 0;
    // Immunity is tested before resistance, so an immune target uses up no random number. Only the
    // damage kinds are handed over; the amounts play no part.
    if (checkImmunity) {
        std::vector<SEffect> effects;
        effects.reserve(damage.size());
        for (const SGdDamage& entry : damage) effects.push_back({entry.kind, 0});
        if (target->IsImmuneTo(kind, effects)) return 1;
    }
    if (kind == kSpellHit) {
        const uint8_t chance = GetSpellResistChance(source, SpellPlaced(target));
        // A chance of 30 resists on draws below 30. The generator is shared, so an extra or
        // missing draw here changes the results of later ones.
        if (CGdRandomGenerator::GetInstance().GetRandom().Next(100) < chance) return 2;
    }
    return 0;
}

int32_t CGdSpellBase::ApplyDamage(CGdEntity* target, uint32_t kind, CGdDamageList damage,
                                  CGdEntityPositioned* source, bool checkImmunity) const {
    if (!source || !target) return 0;
    // `kind` only steers the test. The return value is 0 for hit, immune and resisted alike, so
    // callers cannot learn the outcome from it.
    switch (TestHit(target, kind, damage, source, checkImmunity)) {
        case 0:
            ShowHitEffect(target);
            if (auto* placed = SpellPlaced(target)) placed->Hit(source->GetID(), kSpellHit, damage);
            break;
        case 1:
            AddHateToSource(HATE_IMMUNE, target);
            ShowResistEffect(target);
            break;
        default:
            AddHateToSource(HATE_RESISTED, target);
            SpellAdmin().NotifySpellEffectLink(source, target, m_SpellID);
            break;
    }
    return 0;
}

void CGdSpellBase::FreezeFigure(CGdFigure& figure, uint32_t duration) const {
    CGdJobManager& jobs = figure.GetJobManager();
    CGdJobManager::SCurrentJob current;
    // A talking figure keeps its job chain; any other gets it replaced by the freeze.
    if (jobs.GetCurrentJob(current) && current.HasJob && current.JobType == kTalkJob) return;
    jobs.SetJobChain(std::make_unique<CGdJobChainFreeze>(figure, duration));
}

int32_t CGdSpellBase::GetDurationSteps(uint32_t key) const {
    // Ten steps make a second: 1550 milliseconds give 15 steps and 99 give 0, so a caller that
    // needs at least one step must raise the result itself.
    return int32_t(double(GetParameter(key)) * 10.0 * 0.001);
}

uint32_t CGdSpellBase::GetCountParameter(uint32_t key) const {
    const float value = GetParameter(key);
    // Written as a negated comparison so that NaN is also turned into 0.
    if (!(value > 0.0f)) return 0;
    // Converting a float beyond the 32-bit range is undefined, so values from 2 to the power of 32
    // upwards become the largest count; 7.9 becomes 7.
    return value >= 4294967296.0f ? 0xFFFFFFFFu : uint32_t(value);
}

// Unlike ApplyDamage, this tests neither immunity nor resistance, shows no effect and works when
// the source is already gone, because only its id is passed on.
void CGdSpellBase::TakeSpellHit(CGdEntity* entity, uint32_t damageType, float amount) const {
    CGdDamageList damage{{damageType, amount}};
    if (auto* placed = SpellPlaced(entity)) placed->Hit(m_Source, kSpellHit, damage);
}

uint32_t CGdSpellBase::GetNow() {
    return CGdTriggerManager::GetInstance().GetStep();
}

CGdAspectAttributesBase* CGdSpellBase::GetArmor(CGdEntity* entity) {
    return entity ? dynamic_cast<CGdAspectAttributesBase*>(entity->GetAspect(CGdAspect::TYPE_ARMOR_CLASS))
                  : nullptr;
}

// A total of 100 over 4 targets with a cap of 20 gives 20, and with a cap of 0 gives 25. The count
// must not be 0, since the share would then not be a finite number.
float SpellDivideCapped(float total, uint32_t count, float cap) {
    const float share = total / float(count);
    return cap != 0.0f && share > cap ? cap : share;
}
