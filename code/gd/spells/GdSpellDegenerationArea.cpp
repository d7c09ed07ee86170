/*
 * Casts a curse once on the enemy figures around the target point and ends within the constructor.
 * Curse does the work for both classes: it collects the figures, sorts out those that are too
 * strong, immune or resisting, and has the factory create a separate effect spell on the others.
 * The lasting part belongs to those effects, so nothing here needs a timer.
 */
#include "GdSpellDegenerationArea.h"

#include "BaseAssert.h"
#include "GdEntityPositioned.h"
#include "GdIdAdministration.h"
#include "GdSpellDegenerationEffect.h"
#include "GdSpellFactory.h"
#include "GdSpellTargetCollector.h"
#include "GdWorld.h"

namespace {
constexpr uint32_t kCurseDamageType = 8;
}  // namespace

CGdSpellCurseArea::CGdSpellCurseArea(uint32_t source, uint8_t sourceTeam, float power,
                                     const CGdTarget& target, uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {}

// Called from the derived constructors, which end the spell afterwards. Without a caster, without
// a world or with a centre outside it, no figure is cursed and the spell still ends.
void CGdSpellCurseArea::Curse(bool shareDamage) {
    CGdEntityPositioned* caster = GetSource();
    if (!caster) return;
    const CMatVector2 centre = UpdateTargetPosition();
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    if (!world || !world->IsInsideWorld(centre)) return;
    const float radius = GetParameter(10);
    const uint32_t maxCount = GetCountParameter(17);
    const uint32_t effectId = GetCountParameter(19);
    const float totalDamage = shareDamage ? GetParameter(8) : 0.0f;
    const auto maximumLevel = uint16_t(int32_t(GetParameter(22)));
    CCollectorEnemy enemies(GetSourceTeam());
    CGdSpellTargetList found;
    enemies.Collect(centre, radius, maxCount, found, CGdSpellTargetCollector::kFigures);
    for (const CGdSpellTarget& entry : found) {
        CGdEntityPositioned* figure = entry.Entity;
        // The limit itself still passes: with P22 = 10 a figure of level 10 goes on to the hit
        // test and one of level 11 resists.
        if (figure->GetLevel() > maximumLevel) {
            ShowResistEffect(figure);
            AddHateToSource(HATE_RESISTED, figure);
            continue;
        }
        // The damage is zero because only the outcome for this damage type matters here; the
        // health loss comes later from the effect.
        switch (TestHit(figure, 3, {{kCurseDamageType, 0.0f}}, caster, true)) {
            case 2:
                AddHateToSource(HATE_RESISTED, figure);
                ShowResistEffect(figure);
                break;
            case 1:
                AddHateToSource(HATE_IMMUNE, figure);
                ShowResistEffect(figure);
                break;
            default: {
                CGdTarget target;
                figure->FillTarget(target);
                CGdSpellFactory::GetInstance().Create(GetSourceID(), GetSourceTeam(), GetPower(), effectId,
                                                      target);
                if (!shareDamage) break;
                std::vector<uint32_t> linked;
                if (!figure->CollectSpellLinks(effectId, linked)) break;
                // The factory call carries no damage total, so the effect is looked up through the
                // figure's spell links and given its share now, before its first delayed tick uses
                // it. The divisor counts all figures found, including those that resisted: P8 =
                // 300 over three figures gives 100 each, even if only two are cursed.
                if (auto* effect = dynamic_cast<CGdSpellDegenerationEffect*>(
                        CGdIdAdministration::GetInstance().GetEntity(linked.front())))
                    effect->SetMaxDamage(SpellDivideCapped(totalDamage, uint32_t(found.size()), 0.0f));
                break;
            }
        }
    }
}

CGdSpellDegenerationArea::CGdSpellDegenerationArea(uint32_t source, uint8_t sourceTeam, float power,
                                                   const CGdTarget& target, uint32_t spellId)
    : CGdSpellCurseArea(source, sourceTeam, power, target, spellId) {
    Curse(true);
    End();
}

void CGdSpellDegenerationArea::Save(CBaseStreamOutput&, int, CGdListenerLoadSaveSave*) const {
    AssertFailedMsg("GdSpellDegenerationArea", 74, "",
                    "CGdSpellDegenerationArea::Save: this should never be called...");
}

CGdSpellManaFreezeArea::CGdSpellManaFreezeArea(uint32_t source, uint8_t sourceTeam, float power,
                                               const CGdTarget& target, uint32_t spellId)
    : CGdSpellCurseArea(source, sourceTeam, power, target, spellId) {
    // No damage is shared out, so the created effects are left as the factory made them.
    Curse(false);
    End();
}
