/*
 * Puts timed buffs on a figure and changes its fights through hooks: OnHitReceived and OnHitDealt
 * edit or count the damage list of a hit, ModifyAttacks edits the list of attacks, and Trigger
 * answers wake-ups. A constructor takes its values from the spell's parameters, schedules the
 * first wake-up and shows the effect, or ends the spell when the figure it needs is absent.
 * Endure, Deathblows and RedCloud own a pool that hits use up, so they write it out and read it
 * back on load; the timed buffs take their values from the parameters again. Damage dealt from
 * here carries the spell-hit kind, so handlers that test for melee or ranged hits ignore it.
 */
#include "GdSpellCombatBuffs.h"

#include <algorithm>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAbilityFactory.h"
#include "GdAspect.h"
#include "GdAspectAttributes.h"
#include "GdAspectHate.h"
#include "GdEntityPositioned.h"
#include "GdFigure.h"
#include "GdFigureAttackManager.h"
#include "GdSpellTargetCollector.h"
#include "GtAttack.h"

namespace {
// From here to kRedCloudPool the values are parameter numbers for GetParameter or
// GetDurationSteps, the P9, P21 and so on of the header. What a number means depends on the spell:
// P9 is a pool for Endure and Deathblows, but an amount per hit for Rage and RedCloud.
constexpr uint32_t kBuffAmount = 9;
constexpr uint32_t kBuffRange = 10;
constexpr uint32_t kBuffDuration = 21;
constexpr uint32_t kBuffExtraDuration = 6;
constexpr uint32_t kBuffMaximum = 23;
constexpr uint32_t kBuffCheckSteps = 26;
constexpr uint32_t kBuffSharePercent = 31;
constexpr uint32_t kRedCloudPool = 8;
// This and kBuffSpellHit are hit kinds, while the next two are damage types. kBuffSpellHit and
// kBuffHolyDamage share the value 3 without being related, so they must not be swapped or merged.
constexpr uint32_t kBuffMelee = 1;
constexpr uint32_t kBuffSpellHit = 3;
constexpr uint32_t kBuffHolyDamage = 3;
constexpr uint32_t kBuffBloodDamage = 8;
constexpr int32_t kBerserkAbility = 91;
constexpr float kCombatShootingReach = 10.0f;

float BuffDamageSum(const CGdDamageList& damage) {
    float sum = 0.0f;
    for (const SGdDamage& entry : damage) sum += entry.amount;
    return sum;
}

// Scales the entries in place by one factor, which keeps the proportions between the damage types
// of a hit.
void BuffScaleDamage(CGdDamageList& damage, float factor) {
    for (SGdDamage& entry : damage) entry.amount *= factor;
}

// Melee (1) and spell hits (3) fail this test, so the shooting bonus is not added to damage that a
// spell returns.
bool IsBuffRangedHit(uint32_t kind) {
    return kind == 2 || kind == 4;
}
}  // namespace

// --- Endure ---

CGdSpellEndure::CGdSpellEndure(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                               uint32_t spellId)
    : CGdSpellRecorded("CGdSpellEndure", source, sourceTeam, spellId, power, target) {
    // Endure works around its caster, not its target: the effect, the search for enemies and the
    // hate all use GetSource().
    CGdEntityPositioned* caster = GetSource();
    // Without a caster nothing would ever end the spell.
    if (!caster) {
        End();
        return;
    }
    m_CheckSteps = GetCountParameter(kBuffCheckSteps);
    m_Range = GetParameter(kBuffRange);
    m_Share = GetParameter(kBuffSharePercent) * 0.01f;
    m_Absorb = GetParameter(kBuffAmount);
    // The parameter is divided by 100 and the fraction dropped, so 3050 gives an end 30 steps from
    // now.
    m_EndTime = GetNow() + uint32_t(int32_t(GetParameter(kBuffDuration) * 0.01f));
    ShowBuffEffect(caster);
    // Runs the first check at once, which also schedules the next one. It has to come last,
    // because Trigger reads the end time, the check interval and the range set above.
    Trigger(kCheckKey);
}

CGdSpellEndure::CGdSpellEndure(uint32_t spellId, CBaseStreamInput& in, int mode,
                               CGdListenerLoadSaveLoad* links)
    : CGdSpellRecorded("CGdSpellEndure", spellId, in, mode, links) {
    // Range and share are not in the stream, so they are taken from the parameters in every mode,
    // before the early return.
    m_Range = GetParameter(kBuffRange);
    m_Share = GetParameter(kBuffSharePercent) * 0.01f;
    // Mode 1 reads no fields, and the three below keep their zero defaults. In other modes the
    // order must match WriteFields.
    if (mode == 1) return;
    in >> m_EndTime >> m_CheckSteps >> m_Absorb;
}

int CGdSpellEndure::Trigger(uint32_t) {
    const uint32_t now = GetNow();
    // A check that wakes late (or after a load) still ends the spell.
    if (now >= m_EndTime) {
        End();
        return 1;
    }
    // Sleeps until the next check or the end, whichever is nearer. With now 100, end 130 and 12
    // check steps, the wake-ups fall at 112, 124 and 130, and the last one ends the spell. The
    // third value keeps the unsigned result from turning negative in the cast.
    TriggerAddDelayed(int32_t(std::min({m_EndTime - now, m_CheckSteps, 0x7FFFFFFFu})), kCheckKey);
    CGdEntityPositioned* caster = GetSource();
    // The next wake-up is already set at this point, so losing the caster only skips the hate and
    // the spell still ends on time.
    if (!caster) return 1;
    const CMatVector3& position = caster->GetWorldPosition();
    CCollectorEnemy enemies(GetSourceTeam());
    CGdSpellTargetList found;
    enemies.Collect(CMatVector2(position.x, position.z), m_Range, 0, found,
                    CGdSpellTargetCollector::kFigures);
    for (const CGdSpellTarget& entry : found) {
        if (!entry.Entity->IsAlive()) continue;
        // Figures without a hate aspect give a null cast and are passed over.
        if (auto* hate = dynamic_cast<CGdAspectHate*>(entry.Entity->GetAspect(CGdAspect::TYPE_HATE)))
            hate->AddHateMedium(caster->GetRef());
    }
    return 1;
}

// Takes (1 - share) of each entry out of the pool. With share 0.25, a pool of 50 and two entries
// of 40, the first drops to 10 and leaves 20 in the pool. The second would need 30, so it gets its
// full 40 back and the pool is set to 0. The next hit then finds the pool empty, ends the spell
// and passes unchanged.
void CGdSpellEndure::OnHitReceived(CGdEntity*, uint32_t, CGdDamageList& damage) {
    if (m_Absorb == 0.0f) {
        End();
        return;
    }
    for (SGdDamage& entry : damage) {
        const float absorbed = (1.0f - m_Share) * entry.amount;
        m_Absorb -= absorbed;
        entry.amount -= absorbed;
        if (m_Absorb < 0.0f) {
            entry.amount += absorbed;
            m_Absorb = 0.0f;
            // Stops here because the pool is empty; later entries keep their full amount.
            break;
        }
    }
}

void CGdSpellEndure::WriteFields(CBaseStreamOutput& out) const {
    out << m_EndTime << m_CheckSteps << m_Absorb;
}

// Covers range and share too, although WriteFields leaves them out, so a difference in those
// parameters also changes the checksum.
void CGdSpellEndure::CrcFields(CBaseStreamOutput& checksum) const {
    checksum << m_EndTime << m_CheckSteps << m_Range << m_Share << m_Absorb;
}

void CGdSpellEndure::DumpFields(CBaseStreamTextOutput& out) const {
    out << "EndTime: " << unsigned(m_EndTime) << "\n";
    out << "CheckSteps: " << unsigned(m_CheckSteps) << "\n";
    out << "Range: " << m_Range << "\n";
}

// --- Deathblows ---

CGdSpellDeathblows::CGdSpellDeathblows(uint32_t source, uint8_t sourceTeam, float power,
                                       const CGdTarget& target, uint32_t spellId)
    : CGdSpellRecorded("CGdSpellDeathblows", source, sourceTeam, spellId, power, target) {
    CGdEntity* entity = target.Ref.GetLivingEntity();
    // Without a target nothing would ever end the spell.
    if (!entity) {
        End();
        return;
    }
    // Must be filled before the first hit is counted, since any value below 1 ends the spell in
    // OnHitDealt.
    m_CurrentShieldStrength = GetParameter(kBuffAmount);
    TriggerAddDelayed(GetDurationSteps(kBuffDuration), kEndKey);
    ShowBuffEffect(entity);
}

CGdSpellDeathblows::CGdSpellDeathblows(uint32_t spellId, CBaseStreamInput& in, int mode,
                                       CGdListenerLoadSaveLoad* links)
    : CGdSpellRecorded("CGdSpellDeathblows", spellId, in, mode, links) {
    if (mode != 1) in >> m_CurrentShieldStrength;
}

int CGdSpellDeathblows::Trigger(uint32_t) {
    End();
    return 1;
}

// Only counts the damage and leaves the list as it is. The sum runs over all entries and all hit
// kinds: from 100, hits of 60 and 39.5 leave 0.5, which is below 1 and ends the spell. The limit
// of 1 means that a small rest does not keep it alive.
void CGdSpellDeathblows::OnHitDealt(CGdEntity*, uint32_t, CGdDamageList& damage) {
    m_CurrentShieldStrength -= BuffDamageSum(damage);
    if (m_CurrentShieldStrength < 1.0f) End();
}

void CGdSpellDeathblows::WriteFields(CBaseStreamOutput& out) const {
    out << m_CurrentShieldStrength;
}

void CGdSpellDeathblows::DumpFields(CBaseStreamTextOutput& out) const {
    out << "CurrentShieldStrength: " << m_CurrentShieldStrength << "\n";
}

// --- the timed buffs ---

int CGdSpellTimedBuff::Trigger(uint32_t) {
    End();
    return 1;
}

// Shared start of most timed buffs. A null result means that the spell has already ended, so a
// caller must test it before doing more with the figure.
CGdEntity* CGdSpellTimedBuff::StartUntil(int32_t steps, uint32_t key, bool flagAttacks) {
    CGdEntity* entity = GetTarget();
    if (!entity) {
        End();
        return nullptr;
    }
    ShowBuffEffect(entity);
    // An end in the running step would be lost.
    TriggerAddAtStep(GetNow() + uint32_t(std::max(steps, 1)), key);
    // Set by the buffs that override ModifyAttacks, as their change concerns the figure's attacks
    // themselves. Buffs that only alter hits pass false.
    if (flagAttacks) {
        if (auto* figure = dynamic_cast<CGdFigure*>(entity)) figure->GetAttackManager().SetDirty();
    }
    return entity;
}

CGdSpellCombatShooting::CGdSpellCombatShooting(uint32_t source, uint8_t sourceTeam, float power,
                                               const CGdTarget& target, uint32_t spellId)
    : CGdSpellTimedBuff(source, sourceTeam, power, target, spellId), m_Bonus(GetParameter(kBuffAmount)) {
    StartUntil(GetDurationSteps(kBuffDuration), kEndKey, true);
}

CGdSpellCombatShooting::CGdSpellCombatShooting(uint32_t spellId, CBaseStreamInput& in, int mode,
                                               CGdListenerLoadSaveLoad* links)
    : CGdSpellTimedBuff(spellId, in, mode, links), m_Bonus(GetParameter(kBuffAmount)) {}

void CGdSpellCombatShooting::OnHitDealt(CGdEntity*, uint32_t kind, CGdDamageList& damage) {
    // The bonus goes to the first entry alone, so a hit with several damage types gains it once.
    // An empty list has no entry to raise and is left empty.
    if (IsBuffRangedHit(kind) && !damage.empty()) damage.front().amount += m_Bonus;
}

// Raises range value 1 and leaves value 0 alone. The change is made in place and adds up, so the
// list passed in must not already contain this spell's bonus.
void CGdSpellCombatShooting::ModifyAttacks(std::vector<CGtAttack>& attacks) {
    for (CGtAttack& attack : attacks) {
        if (CGdFigureAttackManager::IsRanged(attack.GetWeaponType()))
            attack.SetRange(1, attack.GetRange(1) + kCombatShootingReach);
    }
}

CGdSpellTrueshot::CGdSpellTrueshot(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                   uint32_t spellId)
    : CGdSpellTimedBuff(source, sourceTeam, power, target, spellId) {
    StartUntil(GetDurationSteps(kBuffDuration), kEndKey, true);
}

void CGdSpellTrueshot::ModifyAttacks(std::vector<CGtAttack>& attacks) {
    const float minimum = GetParameter(kBuffAmount);
    const float maximum = GetParameter(kBuffMaximum);
    for (CGtAttack& attack : attacks) {
        if (!CGdFigureAttackManager::IsRanged(attack.GetWeaponType())) continue;
        // Every damage entry gets the bonus. With P9 = 5 and P23 = 8, an entry of 10 to 20 becomes
        // 15 to 28, and a weapon with two entries gains 10 and 16 in total.
        for (CGtAttack::SDamage& entry : attack.GetDamage()) {
            entry.amount1 += minimum;
            entry.amount2 += maximum;
        }
    }
}

CGdSpellRage::CGdSpellRage(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                           uint32_t spellId)
    : CGdSpellTimedBuff(source, sourceTeam, power, target, spellId), m_Bonus(GetParameter(kBuffAmount)) {
    StartUntil(GetDurationSteps(kBuffDuration), kEndKey, false);
}

CGdSpellRage::CGdSpellRage(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdSpellTimedBuff(spellId, in, mode, links), m_Bonus(GetParameter(kBuffAmount)) {}

void CGdSpellRage::OnHitDealt(CGdEntity*, uint32_t kind, CGdDamageList& damage) {
    // Ranged and spell hits are left alone, and as with CombatShooting only the first entry grows.
    if (kind == kBuffMelee && !damage.empty()) damage.front().amount += m_Bonus;
}

void CGdSpellRage::OnStrike(CGdEntity& victim, uint32_t) {
    ShowHitEffect(&victim);
}

CGdSpellBerserk::CGdSpellBerserk(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                 uint32_t spellId)
    : CGdSpellTimedBuff(source, sourceTeam, power, target, spellId), m_Cap(GetParameter(kBuffAmount)) {
    CGdEntity* entity =
        StartUntil(GetDurationSteps(kBuffExtraDuration) + GetDurationSteps(kBuffDuration), kEndKey, false);
    if (entity) CGdAbilityFactory::GetInstance().Create(entity, kBerserkAbility);
}

CGdSpellBerserk::CGdSpellBerserk(uint32_t spellId, CBaseStreamInput& in, int mode,
                                 CGdListenerLoadSaveLoad* links)
    : CGdSpellTimedBuff(spellId, in, mode, links), m_Cap(GetParameter(kBuffAmount)) {}

int CGdSpellBerserk::Trigger(uint32_t) {
    // The ability is removed while the target can still be asked for, before End. A target that is
    // already gone skips this step, but the spell ends all the same.
    if (CGdEntity* entity = GetTarget()) entity->DeleteAbility(kBerserkAbility);
    End();
    return 1;
}

void CGdSpellBerserk::OnHitReceived(CGdEntity*, uint32_t, CGdDamageList& damage) {
    // Applies to every hit kind and every damage type, unlike the doubling below, which needs a
    // melee hit.
    BuffScaleDamage(damage, 0.5f);
}

void CGdSpellBerserk::OnHitDealt(CGdEntity*, uint32_t kind, CGdDamageList& damage) {
    if (kind != kBuffMelee) return;
    auto* caster = dynamic_cast<CGdFigure*>(GetSource());
    CGtAttack melee;
    // The limit depends on the caster's melee weapon, so without a figure as caster or without a
    // melee attack the hit stays as it was.
    if (!caster || !caster->GetAttackManager().GetMeleeAttack(melee, false)) return;
    float weapon = 0.0f;
    // Sums the upper damage values of the weapon. With P9 = 10 and entries reaching 12 and 8, the
    // limit becomes 30.
    for (const CGtAttack::SDamage& entry : melee.GetDamage()) weapon += entry.amount2;
    const float limit = m_Cap + weapon;
    const float before = BuffDamageSum(damage);
    BuffScaleDamage(damage, 2.0f);
    const float gain = BuffDamageSum(damage) - before;
    if (gain > limit) BuffScaleDamage(damage, limit / gain);
}

CGdSpellEdgedArmor::CGdSpellEdgedArmor(uint32_t source, uint8_t sourceTeam, float power,
                                       const CGdTarget& target, uint32_t spellId)
    : CGdSpellTimedBuff(source, sourceTeam, power, target, spellId), m_Reflected(GetParameter(kBuffAmount)) {
    StartUntil(GetDurationSteps(kBuffDuration), kEndKey, false);
}

CGdSpellEdgedArmor::CGdSpellEdgedArmor(uint32_t spellId, CBaseStreamInput& in, int mode,
                                       CGdListenerLoadSaveLoad* links)
    : CGdSpellTimedBuff(spellId, in, mode, links), m_Reflected(GetParameter(kBuffAmount)) {}

void CGdSpellEdgedArmor::OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList&) {
    // Only melee hits are answered. The return goes out as a spell hit, so two figures with this
    // buff do not bounce damage back and forth.
    if (kind != kBuffMelee || !attacker || !attacker->IsAttackableBy(nullptr)) return;
    // The amount is fixed by P9 and does not depend on the strength of the hit received, which
    // itself is not reduced.
    ApplyDamage(attacker, kBuffSpellHit, {{kBuffHolyDamage, m_Reflected}}, GetSource(), true);
}

// --- RedCloud ---

CGdSpellRedCloud::CGdSpellRedCloud(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                   uint32_t spellId)
    : CGdSpellRecorded("CGdSpellRedCloud", source, sourceTeam, spellId, power, target) {
    CGdEntity* entity = GetTarget();
    // Without a target nothing would ever end the spell.
    if (!entity) {
        End();
        return;
    }
    AddHateToSource(HATE_AFFECTED, entity);
    m_DamageShield = GetParameter(kRedCloudPool);
    TriggerAddDelayed(GetDurationSteps(kBuffDuration), kEndKey);
    ShowBuffEffect(entity);
}

CGdSpellRedCloud::CGdSpellRedCloud(uint32_t spellId, CBaseStreamInput& in, int mode,
                                   CGdListenerLoadSaveLoad* links)
    : CGdSpellRecorded("CGdSpellRedCloud", spellId, in, mode, links) {
    if (mode != 1) in >> m_DamageShield;
}

int CGdSpellRedCloud::Trigger(uint32_t) {
    End();
    return 1;
}

void CGdSpellRedCloud::OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList&) {
    // Hits without an attacker, from the spell's own target or of another kind than melee cost
    // nothing from the pool.
    if (!attacker || IsOwnTarget(*attacker) || kind != kBuffMelee) return;
    CGdEntityPositioned* entity = GetTarget();
    if (!entity) return;
    // Tests a blood hit of zero damage just for its outcome. Result 0 goes on to the drain; 1
    // counts as immune and anything else as resisted. Both of those return before the pool is
    // touched, so a failed test uses up none of it.
    switch (TestHit(entity, kBuffSpellHit, {{kBuffBloodDamage, 0.0f}},
                    dynamic_cast<CGdEntityPositioned*>(attacker), true)) {
        case 0:
            break;
        case 1:
            AddHateToSource(HATE_IMMUNE, entity);
            ShowResistEffect(entity);
            return;
        default:
            AddHateToSource(HATE_RESISTED, entity);
            ShowResistEffect(entity);
            return;
    }
    // The last drain takes just what is left: a pool of 25 with P9 = 10 pays 10, 10 and 5. As the
    // minimum is then the pool itself, the subtraction gives exactly 0 and the comparison below is
    // reliable.
    const float amount = std::min(m_DamageShield, GetParameter(kBuffAmount));
    m_DamageShield -= amount;
    // Ends the spell before the final amount is paid out; the code below works with the local
    // figure and amount, so that last drain still happens.
    if (m_DamageShield == 0.0f) End();
    // Zero comes from a pool or a P9 of zero, and there is nothing to deal or heal. A dead figure
    // neither drains nor heals.
    if (amount == 0.0f || !entity->IsAlive()) return;
    if (auto* placed = dynamic_cast<CGdEntityPositioned*>(attacker)) {
        CGdDamageList blood{{kBuffBloodDamage, amount}};
        placed->Hit(entity->GetID(), kBuffSpellHit, blood);
    }
    ShowHitEffect(attacker);
    // Heals by the amount taken from the pool, not by what the hit left in its damage list.
    if (CGdAspectHealth* health = entity->GetAspectHealth()) health->ModifyCurrent(amount);
}

void CGdSpellRedCloud::WriteFields(CBaseStreamOutput& out) const {
    out << m_DamageShield;
}

void CGdSpellRedCloud::DumpFields(CBaseStreamTextOutput& out) const {
    out << "DamageShield: " << m_DamageShield << "\n";
}

// --- the tags ---

CGdSpellRapidFire::CGdSpellRapidFire(uint32_t source, uint8_t sourceTeam, float power,
                                     const CGdTarget& target, uint32_t spellId)
    : CGdSpellTimedBuff(source, sourceTeam, power, target, spellId) {
    // The flag is set before the start. When there is no target the cast gives null, and
    // StartUntil then ends the spell.
    if (auto* figure = dynamic_cast<CGdFigure*>(GetTarget())) figure->AddFlags(CGdFigure::FLAG_TIME_FACTORS);
    StartUntil(GetDurationSteps(kBuffDuration), kEndKey, false);
}

void CGdSpellRapidFire::End() {
    // End can be called again on a spell that is over; this test keeps a second call from clearing
    // the flag once more.
    if (IsEnded()) return;
    if (auto* figure = dynamic_cast<CGdFigure*>(GetTarget()))
        figure->ClearFlags(CGdFigure::FLAG_TIME_FACTORS);
    CGdSpellBase::End();
}

CGdSpellDodge::CGdSpellDodge(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                             uint32_t spellId)
    : CGdSpellTimedBuff(source, sourceTeam, power, target, spellId) {
    CGdEntity* entity = GetTarget();
    // Without a target nothing would ever end the spell.
    if (!entity) {
        End();
        return;
    }
    // The spell changes no hit and no attack by itself. It exists from here until the inherited
    // Trigger ends it at the wake-up below.
    ShowBuffEffect(entity);
    TriggerAddDelayed(GetDurationSteps(kBuffDuration), kEndKey);
}

CGdSpellPenetrate::CGdSpellPenetrate(uint32_t source, uint8_t sourceTeam, float power,
                                     const CGdTarget& target, uint32_t spellId)
    : CGdSpellTimedBuff(source, sourceTeam, power, target, spellId) {
    CGdEntity* entity = GetTarget();
    // Ends at once without a target, as no wake-up has been scheduled yet that could do it later.
    if (!entity) {
        End();
        return;
    }
    TriggerAddDelayed(GetDurationSteps(kBuffDuration), kEndKey);
    ShowBuffEffect(entity);
}
