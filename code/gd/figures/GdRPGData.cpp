/*
 * Carries a player's RPG record over to that player's figures on the map. The constructor
 * subscribes to the player's RPG data, and the callbacks further down then write levels, attribute
 * values, attacks, abilities, flags and spells into the figures concerned. Positions tie the two
 * sides together: 0 is the avatar, and hero index n is position n + 1. Figures are looked up by id
 * on every call rather than remembered, so one that is gone is skipped.
 */
#include "GdRPGData.h"

#include <cmath>

#include "GdAbilityBase.h"
#include "GdAbilityFactory.h"
#include "GdAspectAttributes.h"
#include "GdAspectSpellMemory.h"
#include "GdEntityIterator.h"
#include "GdFigure.h"
#include "GdFigureAttackManager.h"
#include "GdGameServices.h"
#include "GdIdAdministration.h"
#include "GdJobServices.h"
#include "GdPlayerBase.h"
#include "GdPlayerServices.h"
#include "GdTriggerManager.h"
#include "ResUnitID.h"

namespace {
constexpr uint16_t kSpellMoveChain = 7;
constexpr uint8_t kRPGRecastParameter = 7;
}  // namespace

CGdRPGData::CGdRPGData(CGdPlayerBase& player) : m_Player(player) {
    if (IGdRPGData* data = m_Player.GetRPGData()) data->AddListener(this, "CGdRPGData::CGdRPGData");
}

// Takes this object off the listener list, so the data is not left holding a pointer to a
// destroyed object.
CGdRPGData::~CGdRPGData() {
    if (IGdRPGData* data = m_Player.GetRPGData()) data->RemoveListener(this);
}

// Position 3, for example, reads hero index 2. Null comes back for id 0, without an id
// administration, and when the id belongs to an entity that is not a figure, so callers must test
// the result.
CGdFigure* CGdRPGData::FigureAt(uint8_t position) const {
    const uint32_t id = position == 0 ? m_Player.GetAvatar().Figure : m_Player.GetHeroFigure(uint16_t(position - 1));
    if (id == 0 || !CGdIdAdministration::HasInstance()) return nullptr;
    return dynamic_cast<CGdFigure*>(CGdIdAdministration::GetInstance().GetEntity(id));
}

void CGdRPGData::ApplyAvatarStats() {
    ApplyStats(0);
}

void CGdRPGData::ApplyHeroStats(uint16_t heroIndex) {
    if (heroIndex < CGdPlayerBase::kHeroPositions) ApplyStats(uint8_t(heroIndex + 1));
}

// Rewrites the figure from the record as a whole. Without a figure, data or stats for the position
// it returns before the first write, so the figure is never left half updated.
void CGdRPGData::ApplyStats(uint8_t position) {
    CGdFigure* figure = FigureAt(position);
    const IGdRPGData* data = m_Player.GetRPGData();
    SGdCharacterStats stats;
    if (!figure || !data || !data->GetCharacterStats(position, stats)) return;
    figure->SetLevel(stats.Level);
    // Base and equipment shares are stored separately, and an aspect the figure lacks is passed
    // over. The static cast is unchecked, so pass only types whose aspect derives from
    // CGdAspectAttributesBase.
    auto set = [figure](int32_t type, uint16_t base, uint16_t equip) {
        if (auto* aspect = static_cast<CGdAspectAttributesBase*>(figure->GetAspect(type))) {
            aspect->SetBaseValue(float(base));
            aspect->SetEquipValue(float(equip));
        }
    };
    set(CGdAspect::TYPE_ARMOR_CLASS, stats.ArmorBase, stats.ArmorEquip);
    set(CGdAspect::TYPE_HEALTH, stats.HealthBase, stats.HealthEquip);
    set(CGdAspect::TYPE_MANA, stats.ManaBase, stats.ManaEquip);
    figure->GetAttackManager().Clear();
    figure->GetAttackManager().SetAttacks(stats.Attacks);
    // The loop runs over a copy of the list, so it stays valid even if deleting an ability alters
    // the figure's own list.
    const std::vector<CGdAbilityBase*> old = figure->GetAbilities();
    for (CGdAbilityBase* ability : old) delete ability;
    for (uint32_t id : stats.Abilities) CGdAbilityFactory::GetInstance().Create(figure, id);
    // Comes last, once the new attacks and abilities are both in place.
    figure->UpdateAttackFlags();
}

void CGdRPGData::UpdateFlag(uint8_t position) {
    CGdFigure* figure = FigureAt(position);
    const IGdRPGData* data = m_Player.GetRPGData();
    if (!figure || !data) return;
    if (data->IsPositionFlagged(position)) {
        figure->AddFlags(kFlagPosition);
    } else {
        figure->ClearFlags(kFlagPosition);
    }
}

void CGdRPGData::OnLevelChanged(uint16_t level) {
    // The level set here lasts only if the record has no stats for the avatar; otherwise
    // ApplyStats overwrites it with the level from the stats.
    if (CGdFigure* avatar = FigureAt(0)) {
        avatar->SetLevel(level);
        ApplyAvatarStats();
    }
    CGdEntityIterator figures(CGdEntity::CATEGORY_FIGURE);
    while (CGdEntity* entity = figures.Next()) {
        auto* figure = dynamic_cast<CGdFigure*>(entity);
        if (figure && figure->IsAlive() && figure->GetUnitID().GetKind() == RES_UNIT_NPC) figure->AdjustLevelToAvatar();
    }
    bool told = false;
    // Rewinds the same iterator for a second pass, over the player's own living RTS units; avatar
    // and heroes are left out because they take their values from the record.
    figures.Reset(CGdEntity::CATEGORY_FIGURE);
    while (CGdEntity* entity = figures.Next()) {
        auto* figure = dynamic_cast<CGdFigure*>(entity);
        if (!figure || !figure->IsAlive() || figure->GetOwnerID() != m_Player.GetID() ||
            figure->GetUnitID().GetKind() != RES_UNIT_RTS || figure->GetTask() == CGdFigure::TASK_HERO ||
            figure->GetTask() == CGdFigure::TASK_AVATAR) {
            continue;
        }
        // Listeners hear of the change at most once per call, before the first lagging unit is
        // refreshed: three units below the player's unit level still cause one notification.
        if (!told && figure->GetLevel() < m_Player.GetUnitLevel()) {
            told = true;
            m_Player.GetPlayerBaseListeners().Notify(
                [this](CGdPlayerBaseListener& listener) { listener.OnLevelChanged(&m_Player); });
        }
        figure->ApplyUnitData();
    }
    for (uint16_t hero = 0; hero < CGdPlayerBase::kHeroPositions; ++hero) {
        if (CGdFigure* figure = FigureAt(uint8_t(hero + 1))) {
            figure->SetLevel(m_Player.GetScaledLevel());
            ApplyHeroStats(hero);
        }
    }
}

void CGdRPGData::OnAvatarChanged(uint32_t, uint32_t) {
    ApplyAvatarStats();
    UpdateFlag(0);
}

void CGdRPGData::OnHeroChanged(uint16_t heroIndex) {
    ApplyHeroStats(heroIndex);
    UpdateFlag(uint8_t(heroIndex + 1));
}

void CGdRPGData::OnFlagChanged(uint8_t position) {
    UpdateFlag(position);
}

void CGdRPGData::OnPlayerValueChanged(uint32_t value) {
    m_Player.SetPartyFollow(value);
}

void CGdRPGData::OnSpellChanged(uint8_t position, uint32_t removedSpell, uint32_t addedSpell) {
    CGdFigure* figure = FigureAt(position);
    if (!figure || !figure->IsAlive()) return;
    auto* memory = static_cast<CGdAspectSpellMemory*>(figure->GetAspect(CGdAspect::TYPE_SPELL_MEMORY));
    if (!memory) return;
    // Id 0 stands for no spell on either side, so one call can remove, add or swap; in a swap the
    // old spell goes first.
    if (removedSpell != 0) memory->RemoveSpell(removedSpell);
    if (addedSpell != 0) {
        const double value =
            IGdResMain::Get().SpellGetParameterValue(addedSpell, kRPGRecastParameter, 1.0f, 0);
        const uint32_t step = CGdTriggerManager::GetInstance().GetStep();
        // The end step lies value / 100 whole steps ahead, the fraction being dropped: at step
        // 1000 a value of 250 gives trunc(-2.5) = -2 and so 1002. Signed 64-bit arithmetic keeps
        // the negative term from wrapping.
        const uint32_t endStep = uint32_t(int64_t(step) - int64_t(std::trunc(value * -0.01)));
        memory->AddSpell(addedSpell, 1.0f, endStep);
        // The record receives the same end step as the figure's spell memory, so the two agree.
        if (IGdRPGData* data = m_Player.GetRPGData()) {
            if (position == 0) {
                data->SetAvatarSpell(addedSpell, endStep);
            } else {
                data->SetHeroSpell(uint16_t(position - 1), addedSpell, endStep);
            }
        }
    }
    // Done after the memory has changed, even if only a removal took place; figures running
    // another chain type carry on undisturbed.
    CGdJobManager::SCurrentJob job;
    if (figure->GetJobManager().GetCurrentJob(job) && job.ChainType == kSpellMoveChain)
        figure->GetJobManager().SetIdleChain();
}

void CGdRPGData::OnStatsChanged(uint8_t position) {
    ApplyStats(position);
}
