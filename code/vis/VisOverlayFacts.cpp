/*
 * Lets overlay nodes read figure and building values without knowing the entity classes. The
 * default source casts the entity and copies its values; Get hands out whichever source is
 * current, and Set swaps it through one global pointer that is never null. The two functions at
 * the end give shared size and draw settings.
 */
#include "VisOverlayFacts.h"

#include "DrwNode.h"
#include "GdBuilding.h"
#include "GdFigure.h"
#include "ResBuildingBase.h"

namespace {

class CEntityFacts : public IVisOverlayFacts {
public:
    bool GetFigure(const CGdEntity& entity, SVisFigureFacts& facts) const override {
        const auto* figure = dynamic_cast<const CGdFigure*>(&entity);
        // A wrong entity type leaves facts untouched.
        if (!figure) return false;
        facts.cylinderRadius = figure->GetCylinderRadius();
        facts.radiusType = figure->GetRadiusType();
        facts.flags = figure->GetFigureFlags();
        facts.task = figure->GetTask();
        facts.owner = figure->GetOwnerID();
        return true;
    }
    bool GetBuilding(const CGdEntity& entity, SVisBuildingFacts& facts) const override {
        const auto* building = dynamic_cast<const CGdBuilding*>(&entity);
        if (!building) return false;
        const CResBuildingBase& record = building->GetRecord();
        facts.barScale = record.GetHealthBarScale();
        facts.ringHalfSize = record.GetSelectionRadius();
        return true;
    }
};

const CEntityFacts g_EntityFacts;
const IVisOverlayFacts* g_Facts = &g_EntityFacts;

}  // namespace

const IVisOverlayFacts& IVisOverlayFacts::Get() {
    return *g_Facts;
}

void IVisOverlayFacts::Set(const IVisOverlayFacts* facts) {
    g_Facts = facts ? facts : &g_EntityFacts;
}

float VisFigureOverlaySize(float cylinderRadius) {
    // The size drops back at the limit: radius 1.55 gives 3.1, but 1.6 gives 3.2 and so 3.0.
    const float size = 2.0f * cylinderRadius;
    return size >= 3.2f ? 3.0f : size;
}

void VisSetOverlayDrawFlags(CDrwNode& node) {
    node.SetPassMask(node.GetPassMask() & ~0x1000Au);
    node.SetFlags(node.GetFlags() | CDrwNode::FlagOwnEntry);
    node.SetRenderMask(32);
}
