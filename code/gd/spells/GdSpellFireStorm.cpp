/*
 * Burns what an expanding circle reaches, one step at a time. The constructor joins the every-step
 * list, settles which layer the storm belongs to and runs the first step itself; later steps come
 * through Trigger. RunStep widens the radius, queries the circle, filters what it finds, and deals
 * the hit and the follow-up spell. The id set carries over from step to step, so an entity inside
 * the circle for many steps is handled once. An ended storm stays on the list until its destructor
 * takes it off.
 */
#include "GdSpellFireStorm.h"

#include <stdexcept>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdEntityPositioned.h"
#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdRandomGenerator.h"
#include "GdSpellFactory.h"
#include "GdSpellIdSet.h"
#include "GdSpellTargetCollector.h"
#include "GdTeamManager.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"

namespace {
constexpr uint32_t kStormFire = 4;

// Entities of another category, such as buildings, count as not flying. The category is compared
// first, so the cast is tried on figures only.
bool IsFlyingFigure(const CGdEntity& entity) {
    const auto* figure = entity.GetCategory() == CGdEntity::CATEGORY_FIGURE
                             ? dynamic_cast<const CGdFigure*>(&entity)
                             : nullptr;
    return figure && (figure->GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD) != 0;
}
}  // namespace

CGdSpellFireStorm::CGdSpellFireStorm(uint32_t source, uint8_t sourceTeam, float power,
                                     const CGdTarget& target, uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, false) {
    CGdTriggerManager::GetInstance().TriggerAddEveryStep(this, kKey);
    // With the caster's id already in the set, the insert in RunStep fails for it and the caster
    // is skipped. This must happen before the first RunStep below.
    m_HitEntities.insert(source);
    const bool figureTarget = GetTargetRecord().Ref.Category == CATEGORY_FIGURE;
    // Null also when the target was a figure that can no longer be found; the storm then counts as
    // not flying and shows its effect on the ground.
    const CGdEntityPositioned* figure = figureTarget ? GetTarget() : nullptr;
    if (figure) m_TargetFlying = IsFlyingFigure(*figure) ? 1 : 0;
    CMatVector3 position;
    if (figure) {
        position = figure->GetWorldPosition();
    } else {
        const CMatVector2 ground = UpdateTargetPosition();
        const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
        // The ground point keeps the world's x and z in its x and y, hence ground.y as the third
        // coordinate. Without a world the height is 0.
        position = CMatVector3(ground.x, world ? world->GetHeight(ground.x, ground.y) : 0.0f, ground.y);
    }
    CGdIdAdministration::GetInstance().NotifySpellEffectAtPosition(GetSpellID(), position);
    RunStep();
}

CGdSpellFireStorm::CGdSpellFireStorm(uint32_t spellId, CBaseStreamInput& in, int mode,
                                     CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(spellId, in, mode, links) {
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != 2 && version != kVersion)
        throw std::runtime_error("CGdSpellFireStorm::CGdSpellFireStorm: save file: wrong version!");
    in >> m_CurrentRadius >> m_TriggerCount;
    if (version == kVersion) in >> m_TargetFlying;
    LoadSpellIdSet(in, m_HitEntities);
}

CGdSpellFireStorm::~CGdSpellFireStorm() {
    // The list was given this object's pointer, so the entry has to go before the object does.
    CGdTriggerManager::GetInstance().TriggerRemoveEveryStep(this, kKey);
}

int CGdSpellFireStorm::Trigger(uint32_t) {
    // Until it is deleted after the step it ended in, an ended storm burns nobody.
    if (!IsEnded()) RunStep();
    return 1;
}

// A storm aimed at the ground reaches all but flying figures. One aimed at a figure reaches
// figures of the same layer, and buildings only if that figure was not flying. Other targets set
// no limit.
bool CGdSpellFireStorm::IsOnTargetLayer(const CGdEntity& entity) const {
    switch (GetTargetRecord().Ref.Category) {
        case CATEGORY_WORLD:
            return !IsFlyingFigure(entity);
        case CATEGORY_FIGURE:
            if (entity.GetCategory() == CATEGORY_FIGURE)
                return (IsFlyingFigure(entity) ? 1u : 0u) == m_TargetFlying;
            return m_TargetFlying != 1;
        default:
            return true;
    }
}

void CGdSpellFireStorm::RunStep() {
    ++m_TriggerCount;
    const float range = GetParameter(10);
    const float duration = GetParameter(20);
    const float damage = GetParameter(9);
    const uint32_t followUp = GetCountParameter(19);
    // Without a duration the ring has its full radius at once.
    if (duration > 0.0f) {
        // With P10 = 20 and P20 = 1000 the radius grows by 2 a step and reaches 20 in the tenth,
        // the step in which the storm ends.
        m_CurrentRadius += range * 100.0f / duration;
    } else {
        m_CurrentRadius = range;
    }
    CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    CGdEntity* caster = administration.GetEntity(GetSourceID());
    auto* placedCaster = dynamic_cast<CGdEntityPositioned*>(caster);
    const uint8_t team = caster ? caster->GetTeam() : GetSourceTeam();
    const CGdEntityQuery query(UpdateTargetPosition(), m_CurrentRadius,
                               CGdSpellTargetCollector::kFigures | CGdSpellTargetCollector::kBuildings);
    for (CGdEntityPositioned* entity : query.GetResult()) {
        // The id is stored before the other tests, so an entity turned down for its layer or team
        // is not looked at again, even if either changes later.
        if (!m_HitEntities.insert(entity->GetID()).second) continue;
        if (!IsOnTargetLayer(*entity)) continue;
        if (!entity->IsAttackableBy(nullptr) || !entity->IsAlive()) continue;
        if ((administration.GetTeamManager().GetRelation(entity->GetTeam(), team) & 0x80) == 0) continue;
        // Immunity is settled before the resistance roll; an immune entity earns its hate entry
        // but takes neither the hit nor the follow-up spell.
        if (entity->IsImmuneTo(3, {{kStormFire, 0}})) {
            AddHateToSource(HATE_IMMUNE, entity);
            ShowResistEffect(entity);
            continue;
        }
        // Only figures may resist; a building that is not immune takes the hit without a roll. The
        // roll draws from a shared generator, so moving the filters above it would change later
        // rolls elsewhere.
        if (entity->GetCategory() == CATEGORY_FIGURE) {
            const uint8_t chance = GetSpellResistChance(placedCaster, entity);
            if (CGdRandomGenerator::GetInstance().GetRandom().Next(100) < chance) {
                AddHateToSource(HATE_RESISTED, entity);
                ShowResistEffect(entity);
                continue;
            }
        }
        TakeSpellHit(entity, kStormFire, damage);
        CGdTarget target;
        entity->FillTarget(target);
        CGdSpellFactory::GetInstance().Create(GetSourceID(), GetSourceTeam(), GetPower(), followUp, target);
    }
    // A duration of 0 ends the storm in its first step, after the full radius has been handled
    // once.
    if (float(m_TriggerCount) * 100.0f >= duration) End();
}

void CGdSpellFireStorm::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    if (mode == 1) return;
    // The order must match the loading constructor: radius, step count, layer, then the ids. The
    // current version is written even if the storm came from a version 2 record.
    out << kVersion << m_CurrentRadius << m_TriggerCount << m_TargetFlying;
    SaveSpellIdSet(out, m_HitEntities);
}

void CGdSpellFireStorm::Crc(CBaseStreamOutput& checksum) const {
    CGdSpellBase::Crc(checksum);
    checksum << m_TriggerCount;
}

void CGdSpellFireStorm::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, "CGdSpellFireStorm");
    out << "TriggerCount: " << unsigned(m_TriggerCount) << "\n";
    DumpClassFooter(out, "CGdSpellFireStorm");
}
