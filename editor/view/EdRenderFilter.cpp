/*
 * Turns filter bits into visibility in the 3D view. The setters update m_Filter first, then apply
 * the affected bits, then announce the new value; Apply reads m_Filter, so that order matters.
 * Entity bits walk the entities of their categories and hide or show their nodes, while the other
 * bits switch session data or the spline tool. Entities that appear later are checked one by one
 * against the same m_Filter.
 */
#include "EdRenderFilter.h"

#include <span>

#include "EdGameWidget.h"
#include "EdMouseToolSplineEdit.h"
#include "GdEntity.h"
#include "GdEntityIterator.h"
#include "SignalHandler.h"
#include "VisManager.h"
#include "VisNode.h"

namespace {

// The entity categories an entity bit stands for, in the order they are walked.
std::span<const uint32_t> CategoriesOf(uint32_t bit) {
    // Static storage keeps the arrays alive after the return, since the spans only point at them.
    static constexpr uint32_t kObjects[] = {3}, kResources[] = {5}, kUnits[] = {1}, kBuildings[] = {2},
                              kWater[] = {13}, kZones[] = {20, 21, 17, 18, 22};
    switch (bit) {
        case CEdRenderFilter::Objects:
            return kObjects;
        case CEdRenderFilter::Resources:
            return kResources;
        case CEdRenderFilter::Units:
            return kUnits;
        case CEdRenderFilter::Buildings:
            return kBuildings;
        case CEdRenderFilter::Water:
            return kWater;
        case CEdRenderFilter::Zones:
            return kZones;
        default:
            return {};
    }
}

// Null without a view; the data is a member of the view, so the pointer must not outlive it.
CEdSessionData* SessionData() {
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    return view ? &view->GetSessionData() : nullptr;
}

}  // namespace

CEdRenderFilter::CEdRenderFilter() : QObject(nullptr) {
    CSignalHandler& hub = CSignalHandler::GetInstance();
    connect(&hub, SIGNAL(SigEntityCreated(CGdEntity*)), this, SLOT(OnEntityCreated(CGdEntity*)));
    // What undo or redo brings back appears as much as what is placed.
    connect(&hub, SIGNAL(SigEntityRecreated(CGdEntity*)), this, SLOT(OnEntityCreated(CGdEntity*)));
    hub.EmitRenderFilterChanged(0);
}

CEdRenderFilter::~CEdRenderFilter() = default;

// The reverse of CategoriesOf, and the two must agree: a category listed only here would be hidden
// on creation but missed when its bit is switched.
uint32_t CEdRenderFilter::BitForCategory(uint32_t category) {
    switch (category) {
        case 1:
            return Units;
        case 2:
            return Buildings;
        case 3:
            return Objects;
        case 5:
            return Resources;
        case 13:
            return Water;
        case 17:
        case 18:
        case 20:
        case 21:
        case 22:
            return Zones;
        default:
            return 0;
    }
}

// An unmapped category yields 0, so it stays visible even with all 32 bits set.
bool CEdRenderFilter::IsHidden(const CGdEntity& entity) const {
    return (BitForCategory(entity.GetCategory()) & m_Filter) != 0;
}

void CEdRenderFilter::SetNodeHidden(CGdEntity& entity, bool hide) {
    CVisManager* manager = CVisManager::GetInstance();
    if (!manager) return;
    const auto& nodes = manager->GetEntityNodes();
    const auto it = nodes.find({entity.GetCategory(), entity.GetSubCategory(), entity.GetID()});
    if (it == nodes.end() || !it->second) return;
    // A shadow creature's fade is left alone: shown again, it is drawn as its own fade says.
    it->second->SetHidden(hide);
}

// Expects exactly one bit, already updated in m_Filter. A combination such as 3 matches no case
// and changes nothing.
void CEdRenderFilter::Apply(uint32_t bit) {
    const bool shown = (m_Filter & bit) == 0;
    switch (bit) {
        case Blockbits:
            if (CEdSessionData* session = SessionData()) session->SetBlockBitsVisible(shown);
            return;
        case Grass:
            if (CEdSessionData* session = SessionData()) session->SetGrassVisible(shown);
            return;
        case CameraLines:
            // The cast also covers a missing tool, as dynamic_cast of null gives null.
            if (CEdGameWidget* view = CEdGameWidget::GetInstance())
                if (auto* tool = dynamic_cast<CEdMouseToolSplineEdit*>(view->GetMouseTool(CEdMouseTool::eSplineEdit)))
                    tool->SetSplinesHidden(!shown);
            return;
        case AviaticHeightmap:
            if (CEdSessionData* session = SessionData()) session->SetAviaticHeightmapVisible(shown);
            return;
        default:
            break;
    }
    for (uint32_t category : CategoriesOf(bit)) {
        CGdEntityIterator entities(category);
        while (CGdEntity* entity = entities.Next()) SetNodeHidden(*entity, !shown);
    }
}

void CEdRenderFilter::ApplyNine() {
    // Doubles from 1 to 256, nine steps; AviaticHeightmap, 512, lies past the end.
    for (uint32_t bit = Objects; bit <= CameraLines; bit <<= 1) Apply(bit);
}

void CEdRenderFilter::SetFilter(uint32_t bit, bool on) {
    // With a filter of 5 (Objects and Units), clearing Units leaves 1, while setting Buildings
    // gives 13.
    m_Filter = on ? (m_Filter | bit) : (m_Filter & ~bit);
    Apply(bit);
    CSignalHandler::GetInstance().EmitRenderFilterChanged(m_Filter);
}

void CEdRenderFilter::SetAll(uint32_t bits) {
    m_Filter = bits;
    ApplyNine();
    CSignalHandler::GetInstance().EmitRenderFilterChanged(m_Filter);
}

void CEdRenderFilter::Toggle() {
    // A filter of 0 becomes 0xFFFFFFFF, and a second call restores it.
    m_Filter = ~m_Filter;
    ApplyNine();
    CSignalHandler::GetInstance().EmitRenderFilterChanged(m_Filter);
}

void CEdRenderFilter::OnEntityCreated(CGdEntity* entity) {
    // Only hides: when the kind is visible, the node is left as it was created.
    if (entity && IsHidden(*entity)) SetNodeHidden(*entity, true);
}
