/*
 * Flies two kinds of arrow along an arc and deals their damage on impact. One carries a weapon
 * attack, weighed against armour, penetrate spells and a possible proc; the other takes its damage
 * from a spell parameter. Their launching constructors start the flight and turn the arrow, then
 * Move advances the stored linear position, which is also saved and enters the checksum. Impact
 * finds the target again through its reference, because it can die or vanish during the flight.
 * Save and the stream constructor must keep the same order: base part, version byte, own fields.
 */
#include "GdProjectileArrow.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspect.h"
#include "GdAspectAttributes.h"
#include "GdIdAdministration.h"
#include "GdRandomGenerator.h"
#include "GdReadReplacements.h"
#include "GdSpellBase.h"
#include "GdSpellFactory.h"
#include "GtHit.h"

namespace {
// Shared by the turning step at launch and every later Move. Different values in the two places
// would point the arrow along another curve than the one it flies.
constexpr float kArrowArcHeight = 5.0f;
constexpr float kArrowArcLength = 50.0f;
constexpr uint32_t kRangedHit = 2;
constexpr uint32_t kPhysicalDamage = 1;
// The shooter's penetrate spells, whose parameter 32 lowers the armour an arrow meets.
constexpr uint32_t kPenetrateLinks[] = {91, 301};
constexpr uint32_t kPenetrateParameter = 32;

std::string ArrowVersionError(const char* className, uint8_t version, uint8_t current) {
    return std::string(className) + "::" + className + ": save, unhandled version! (Version: " +
           std::to_string(version) + " / Current: " + std::to_string(current) + ")";
}
}  // namespace

// --- CGdProjectileArrow ---

CGdProjectileArrow::CGdProjectileArrow(uint32_t launchSelector, uint32_t source, uint8_t sourceTeam,
                                       const CGdTarget& target, float speed, const CGtAttack& attack)
    : CGdProjectileBase(kKind, source, sourceTeam, target, speed), m_Attack(attack) {
    // Any selector other than 1 launches as 2; 0 and 7, for example, both give 2.
    Launch(launchSelector == 1 ? 1 : 2);
    m_LastLinearPosition = GetStartPosition();
    // Only turns the arrow towards its first step.
    MoveArc(m_LastLinearPosition, kArrowArcHeight, kArrowArcLength, true);
    // Back to the start, so the first Move begins there whatever the turning step left in the
    // point.
    m_LastLinearPosition = GetStartPosition();
}

CGdProjectileArrow::CGdProjectileArrow(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdProjectileBase(kKind, in, mode, links) {
    // A map record ends with the base part; reading on would consume bytes that belong to whatever
    // follows.
    if (mode == kMapMode) return;
    uint8_t version = 0;
    in >> version;
    // Only the exact current version is accepted. The check comes before the attack is read, so an
    // unknown layout is never interpreted.
    if (version != kArrowVersion) {
        throw std::runtime_error(ArrowVersionError("CGdProjectileArrow", version, kArrowVersion));
    }
    m_Attack.Load(in);
    ReadPosition(in, m_LastLinearPosition);
    // The arc is drawn over this point: one not finite restarts it at the flight's start.
    CGdReadReplacements replaced;
    KeepPointDefined(replaced, "LastLinearPosition", m_LastLinearPosition, GetStartPosition());
    replaced.Report(".\\GdProjectileArrow.cpp", __LINE__, "CGdProjectileArrow::CGdProjectileArrow",
                    "impossible flight", "ID: " + std::to_string(GetID()));
}

void CGdProjectileArrow::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdProjectileBase::Save(out, mode, links);
    if (mode == kMapMode) return;
    // Written after the base part, which has its own layout, so this byte covers only the fields
    // below. A change to them needs a new version and a matching reader.
    out << kArrowVersion;
    m_Attack.Save(out);
    WritePosition(out, m_LastLinearPosition);
}

void CGdProjectileArrow::Crc(CBaseStreamOutput& checksum) const {
    CGdProjectileBase::Crc(checksum);
    m_Attack.Crc(checksum);
    WritePosition(checksum, m_LastLinearPosition);
}

void CGdProjectileArrow::DebugDump(CBaseStreamTextOutput& out) const {
    DumpHeader(out, "CGdProjectileArrow", *this);
    CGdProjectileBase::DebugDump(out);
    m_Attack.DebugDump(out);
    DumpPosition(out, "LastLinearPosition", m_LastLinearPosition);
    DumpFooter(out, "CGdProjectileArrow");
}

void CGdProjectileArrow::Move() {
    MoveArc(m_LastLinearPosition, kArrowArcHeight, kArrowArcLength, false);
}

// Settles the hit in a fixed order: check the target, work out its armour, roll the proc, look the
// target up again, then strike.
void CGdProjectileArrow::Impact() {
    CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    const CGdTarget& target = GetTargetRecord();
    CGdEntity* victim = admin.GetEntityByRef(target.Ref);
    // A target that is gone, dead or not attackable ends the impact here, before the random draw
    // and without any damage.
    if (!victim || !victim->IsAttackableBy(nullptr) || !victim->IsAlive()) return;

    const auto* armor = dynamic_cast<const CGdAspectAttributesBase*>(victim->GetAspect(CGdAspect::TYPE_ARMOR_CLASS));
    // A target without an armour aspect counts as armour 0.
    double armour = armor ? double(armor->GetCurrent()) : 0.0;
    // When the shooter no longer exists, neither its penetrate spells nor the pierce factor apply,
    // and the arrow meets the full armour.
    if (CGdEntity* source = admin.GetEntity(GetSource())) {
        for (const uint32_t link : kPenetrateLinks) {
            std::vector<uint32_t> spells;
            source->CollectSpellLinks(link, spells);
            // The first id that resolves to a spell counts and ends the search, so each link
            // lowers the armour at most once. With armour 40 and parameters 15 for link 91 and 30
            // for link 301, 40 falls to 25, then to -5, which is held at 0.
            for (const uint32_t id : spells) {
                const auto* spell = dynamic_cast<const CGdSpellBase*>(admin.GetEntity(id));
                if (!spell) continue;
                admin.NotifySpellEffect(source, victim, link);
                armour -= double(spell->GetParameter(kPenetrateParameter));
                if (armour < 0.0) armour = 0.0;
                break;
            }
        }
        // Scales what the penetrate spells left, so the order matters: armour 40 less 10, times
        // 0.5, gives 15, whereas scaling first would give 10.
        armour *= GetArmorPierceFactor();
    }

    // The proc comes first: a target it kills takes no arrow.
    if (m_Attack.GetProcSpell() != 0 && target.Ref.Category == CATEGORY_FIGURE) {
        // Drawn only for an attack with a proc spell against a figure. Widening or moving the
        // condition changes how many numbers are taken from the shared generator and so shifts
        // later draws.
        const uint32_t draw = CGdRandomGenerator::GetInstance().GetRandom().Next(100);
        // Equality counts as success: chance 30 casts on a draw of 30 but not on 31.
        if (m_Attack.GetProcChance() >= draw) {
            CGdSpellFactory::GetInstance().Create(GetSource(), GetSourceTeam(), m_Attack.GetProcSpellPowerFactor(),
                                                  m_Attack.GetProcSpell(), target);
        }
    }
    // The proc spell may have killed or removed the target, so the earlier pointer must not be
    // used any more.
    victim = admin.GetEntityByRef(target.Ref);
    auto* placed = dynamic_cast<CGdEntityPositioned*>(victim);
    if (!placed || !placed->IsAlive()) return;
    // The armour was worked out before the proc, so a change the proc makes to it does not affect
    // this hit.
    CGtHit hit(m_Attack, float(armour));
    placed->Hit(GetSource(), kRangedHit, hit.Damage);
}

// --- CGdProjectileTowerArrow ---

CGdProjectileTowerArrow::CGdProjectileTowerArrow(uint32_t source, uint8_t sourceTeam, const CGdTarget& target,
                                                 float speed, uint32_t spellId, float spellPower)
    : CGdProjectileSpellBase(kKind, source, sourceTeam, target, speed, spellId, spellPower) {
    Launch(0);
    m_LastLinearPosition = GetStartPosition();
    // Turns the arrow only, as for the other kind; the point is then reset for the first Move.
    MoveArc(m_LastLinearPosition, kArrowArcHeight, kArrowArcLength, true);
    m_LastLinearPosition = GetStartPosition();
}

CGdProjectileTowerArrow::CGdProjectileTowerArrow(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdProjectileSpellBase(kKind, in, mode, links) {
    if (mode == kMapMode) return;
    uint8_t version = 0;
    in >> version;
    // The tower arrow has its own version number, independent of the other arrow's and of the base
    // part's.
    if (version != kTowerVersion) {
        throw std::runtime_error(ArrowVersionError("CGdProjectileTowerArrow", version, kTowerVersion));
    }
    ReadPosition(in, m_LastLinearPosition);
}

void CGdProjectileTowerArrow::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdProjectileSpellBase::Save(out, mode, links);
    if (mode == kMapMode) return;
    out << kTowerVersion;
    WritePosition(out, m_LastLinearPosition);
}

void CGdProjectileTowerArrow::Crc(CBaseStreamOutput& checksum) const {
    CGdProjectileBase::Crc(checksum);
    WritePosition(checksum, m_LastLinearPosition);
}

void CGdProjectileTowerArrow::DebugDump(CBaseStreamTextOutput& out) const {
    DumpHeader(out, "CGdProjectileTowerArrow", *this);
    CGdProjectileSpellBase::DebugDump(out);
    DumpPosition(out, "LastLinearPosition", m_LastLinearPosition);
    DumpFooter(out, "CGdProjectileTowerArrow");
}

void CGdProjectileTowerArrow::Move() {
    MoveArc(m_LastLinearPosition, kArrowArcHeight, kArrowArcLength, false);
}

// Unlike the weapon arrow, this one has no proc and no penetrate step: the spell's parameter 9
// less the effective armour is the whole damage.
void CGdProjectileTowerArrow::Impact() {
    double damage = GetParameter(9);
    CGdEntity* victim = GetTargetRecord().Ref.GetLivingEntity();
    auto* placed = dynamic_cast<CGdEntityPositioned*>(victim);
    if (!placed || !placed->IsAttackableBy(nullptr) || !placed->IsAlive()) return;
    if (placed->HasAspect(CGdAspect::TYPE_ARMOR_CLASS)) {
        // Held at 0 so that strong armour cannot turn the hit into healing: 12 damage against
        // armour 20 gives 0, and the target is still struck with that 0.
        damage -= double(GetEffectiveArmor(*placed));
        if (damage < 0.0) damage = 0.0;
    }
    CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    // Announced before the hit, while the target has not yet taken this damage.
    admin.NotifySpellEffect(admin.GetEntity(GetSource()), placed, GetSpellID());
    // The damage travels as a single entry of one kind, where the weapon arrow passes on the list
    // its hit computed.
    CGdDamageList list{{kPhysicalDamage, float(damage)}};
    placed->Hit(GetSource(), kRangedHit, list);
}
