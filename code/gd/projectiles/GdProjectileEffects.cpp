/*
 * Launch, save and arrival code for three straight-flying projectiles that add no data of their
 * own to the spell base. A fresh projectile fills the base and calls Launch; a loaded one lets the
 * base read first and then takes one version byte, in the order Save writes them. Impact resolves
 * the stored target anew, as it may have died during the flight. Numbers such as radius, damage
 * and follow-up spell come from the spell's parameters.
 */
#include "GdProjectileEffects.h"

#include <vector>

#include "BaseStream.h"
#include "GdAbilityShadowCreature.h"
#include "GdAspectHate.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdSpellBase.h"
#include "GdSpellTargetCollector.h"

namespace {
// Save writes this value but loading doesn't compare it, so raising it alone changes nothing for
// the reader.
constexpr uint8_t kEffectProjectileVersion = 2;
constexpr uint32_t kIceDamage = 5;
constexpr uint32_t kIceSpellHit = 3;

// Takes the one byte that WriteEffectProjectileVersion puts out. Map mode has no such byte, and
// reading one there would shift everything after it.
void ReadEffectProjectileVersion(CBaseStreamInput& in, int mode) {
    if (mode == CGdProjectileBase::kMapMode) return;
    uint8_t ignored = 0;
    in >> ignored;
}

void WriteEffectProjectileVersion(CBaseStreamOutput& out, int mode) {
    if (mode != CGdProjectileBase::kMapMode) out << kEffectProjectileVersion;
}
}  // namespace

// --- CGdProjectileElemental ---

CGdProjectileElemental::CGdProjectileElemental(uint32_t source, uint8_t sourceTeam, const CGdTarget& target,
                                               float speed, uint32_t spellId, float spellPower)
    : CGdProjectileSpellBase(kKind, source, sourceTeam, target, speed, spellId, spellPower) {
    // This kind has no variant to choose, unlike the ice comet, whose spell passes one in.
    Launch(0);
}

CGdProjectileElemental::CGdProjectileElemental(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdProjectileSpellBase(kKind, in, mode, links) {
    ReadEffectProjectileVersion(in, mode);
}

void CGdProjectileElemental::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    // The base part goes first because the loading constructor runs the base constructor before it
    // reads the version byte.
    CGdProjectileSpellBase::Save(out, mode, links);
    WriteEffectProjectileVersion(out, mode);
}

void CGdProjectileElemental::Impact() {
    // A target that died in flight ends the impact here, with neither effect nor follow-up.
    auto* living = dynamic_cast<CGdEntityPositioned*>(GetTargetRecord().Ref.GetLivingEntity());
    if (!living) return;
    CGdIdAdministration::GetInstance().NotifySpellEffectAtPosition(GetSpellID(), living->GetWorldPosition());
    // Passes 1.0 where the count and level limits pass the spell power, so the follow-up spell
    // does not depend on the projectile's power.
    CastFollowUp(GetWholeParameter(19, 1.0f), GetTargetRecord());
}

// --- CGdProjectileIceComet ---

CGdProjectileIceComet::CGdProjectileIceComet(uint32_t source, uint8_t sourceTeam, const CGdTarget& target,
                                             float speed, uint32_t spellId, float spellPower, uint32_t variant)
    : CGdProjectileSpellBase(kKind, source, sourceTeam, target, speed, spellId, spellPower) {
    Launch(variant);
}

CGdProjectileIceComet::CGdProjectileIceComet(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdProjectileSpellBase(kKind, in, mode, links) {
    ReadEffectProjectileVersion(in, mode);
}

void CGdProjectileIceComet::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdProjectileSpellBase::Save(out, mode, links);
    WriteEffectProjectileVersion(out, mode);
}

// Gathers the enemies, damages them one by one, then starts the follow-up on the target. A hit may
// remove an entity, so only ids are carried from one step to the next.
void CGdProjectileIceComet::Impact() {
    CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    auto* living = dynamic_cast<CGdEntityPositioned*>(GetTargetRecord().Ref.GetLivingEntity());
    if (!living) return;
    // The target can be among the enemies hit below, so its id is kept and the pointer is not used
    // after the damage.
    const uint32_t targetId = living->GetID();
    admin.NotifySpellEffectAtPosition(GetSpellID(), living->GetWorldPosition());

    const CMatVector3& at = living->GetWorldPosition();
    CCollectorEnemy enemies(GetSourceTeam());
    CGdSpellTargetList found;
    enemies.Collect(CMatVector2(at.x, at.z), GetParameter(10), GetWholeParameter(17, GetProjectileSpellPower()),
                    found, CGdSpellTargetCollector::kFigures | CGdSpellTargetCollector::kBuildings);
    // The collected entries hold entity pointers, which may not outlive the first hits; the ids
    // do.
    std::vector<uint32_t> ids;
    ids.reserve(found.size());
    for (const CGdSpellTarget& entry : found) ids.push_back(entry.Entity->GetID());
    if (!ids.empty()) {
        // The share is fixed before the first hit: a total of 100 over 4 enemies gives 25 each
        // before the cap of parameter 2. An enemy that is dead by its turn is skipped and its
        // share is not handed to the others.
        const float share = SpellDivideCapped(GetParameter(8), uint32_t(ids.size()), GetParameter(2));
        const uint32_t chill = GetWholeParameter(49, 1.0f);
        for (const uint32_t id : ids) {
            CGdEntity* entity = admin.GetEntity(id);
            if (!entity || !entity->IsAlive()) continue;
            const bool landed = DealSpellDamage(entity, kIceSpellHit, CGdDamageList{{kIceDamage, share}},
                                                admin.GetEntity(GetSource()));
            // Looked up again because the hit may have removed the entity; a null result passes
            // through the cast as null and fails the test below.
            entity = admin.GetEntity(id);
            auto* figure = dynamic_cast<CGdFigure*>(entity);
            // Buildings take the damage but fail the cast to a figure, so they get no chill spell.
            if (landed && figure && figure->IsAlive()) {
                CGdTarget record;
                figure->FillTarget(record);
                CastFollowUp(chill, record);
            }
        }
    }
    // The comet's own damage may have killed the target, in which case there is no follow-up.
    CGdEntity* target = admin.GetEntity(targetId);
    if (target && target->IsAlive()) CastFollowUp(GetWholeParameter(19, 1.0f), GetTargetRecord());
}

// --- CGdProjectileUncoverShadow ---

CGdProjectileUncoverShadow::CGdProjectileUncoverShadow(uint32_t source, uint8_t sourceTeam,
                                                       const CGdTarget& target, float speed, uint32_t spellId,
                                                       float spellPower)
    : CGdProjectileSpellBase(kKind, source, sourceTeam, target, speed, spellId, spellPower) {
    Launch(0);
}

CGdProjectileUncoverShadow::CGdProjectileUncoverShadow(CBaseStreamInput& in, int mode,
                                                       CGdListenerLoadSaveLoad* links)
    : CGdProjectileSpellBase(kKind, in, mode, links) {
    ReadEffectProjectileVersion(in, mode);
}

void CGdProjectileUncoverShadow::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdProjectileSpellBase::Save(out, mode, links);
    WriteEffectProjectileVersion(out, mode);
}

void CGdProjectileUncoverShadow::Impact() {
    auto* living = dynamic_cast<CGdEntityPositioned*>(GetTargetRecord().Ref.GetLivingEntity());
    if (!living) return;
    auto* shadow = dynamic_cast<CGdAbilityShadowCreature*>(living->GetAbility(CGdAbilityShadowCreature::kType));
    // A level equal to the limit passes: with a limit of 5, level 5 is uncovered and level 6 stays
    // hidden.
    if (!shadow || living->GetLevel() > GetWholeParameter(22, GetProjectileSpellPower())) return;
    shadow->Unhide();
    // The source may be gone by the time of arrival; the creature is uncovered all the same, only
    // without added hate.
    const CGdEntity* source = CGdIdAdministration::GetInstance().GetEntity(GetSource());
    auto* hate = dynamic_cast<CGdAspectHate*>(living->GetAspect(CGdAspect::TYPE_HATE));
    if (source && hate) hate->AddHateMedium(source->GetRef());
}
