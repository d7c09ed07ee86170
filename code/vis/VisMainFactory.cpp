/*
 * Turns game entities into visual nodes through a table of rows, each pairing a condition with a
 * constructor for one entity category. CreateEntityNode walks the rows of the entity's category by
 * ascending index, and the first row whose condition holds builds the node, which goes into the
 * node map of CVisManager. Impostors bypass the table and land in m_Impostors. The rows are shared
 * by the whole process and must be registered before MakeEntityNodes walks the world, or its
 * entities get no node and at most a warning.
 */
#include <cmath>

#include "DbgLogger.h"
#include "GdBuilding.h"
#include "GdEntity.h"
#include "GdEntityArea.h"
#include "GdAbilityShadowCreature.h"
#include "GdEntitySoundZones.h"
#include "GdEntityZone.h"
#include "GdFigure.h"
#include "GdEntityImpostor.h"
#include "GdEntityIterator.h"
#include "GdEntityPositioned.h"
#include "GdEntityQuery.h"
#include "GdLoadProgress.h"
#include "GdAspectLever.h"
#include "GdAspectPortal.h"
#include "GdObject.h"
#include "GdObjectResource.h"
#include "GdProjectileBase.h"
#include "GdPortalPoint.h"
#include "GdWater.h"
#include "VisBuilding.h"
#include "VisEditorZone.h"
#include "VisFigure.h"
#include "VisAvatar.h"
#include "VisFigureWorker.h"
#include "VisImpostor.h"
#include "VisLever.h"
#include "VisMain.h"
#include "SkAnimation.h"
#include "VisManager.h"
#include "VisNode.h"
#include "VisObject.h"
#include "VisObjectResource.h"
#include "VisPortal.h"
#include "VisProjectile.h"
#include "VisShadowCreature.h"
#include "VisSoundDebugNode.h"
#include "VisTravelStone.h"
#include "VisWater.h"

namespace {
// A row counts as filled only when its constructor is set. A null condition accepts every entity
// of the row's category.
struct SRow {
    CVisMain::NodeCondition condition = nullptr;
    CVisMain::NodeConstructor constructor = nullptr;
};

struct SRowInfo {
    std::uint32_t category;
    bool editorOnly;
};

// Indexed by ENodeRow, so the entries must stay in the order of that enum. Where rows share a
// category, the lower index is asked first: the four rows of category 1 and the four of category 3
// need their special cases ahead of the general one, or the general row would take every entity.
constexpr SRowInfo kRows[CVisMain::ROW_COUNT] = {
    {1, false},  {1, false},  {1, false},  {1, false},  {2, false}, {3, false}, {3, false},
    {3, false},  {3, false},  {5, false},  {13, false}, {15, false}, {17, true}, {18, true},
    {19, true},  {20, true},  {21, true},  {22, true}};

SRow g_Rows[CVisMain::ROW_COUNT];
// Categories already reported as lacking a visual class.
std::uint32_t g_Reported = 0;

bool MakesNodes(std::uint32_t category) {
    for (const SRowInfo& row : kRows)
        if (row.category == category) return true;
    return false;
}
}  // namespace

// Replaces whatever the row held and clears the category's reported bit, so that the
// missing-visual warning can appear once more should the row be unregistered later. For category 5
// the mask is 1 << 5 = 32.
void CVisMain::RegisterNodeRow(ENodeRow row, NodeCondition condition, NodeConstructor constructor) {
    g_Rows[row] = {condition, constructor};
    g_Reported &= ~(1u << kRows[row].category);
}

void CVisMain::UnregisterNodeRow(ENodeRow row) { g_Rows[row] = {}; }

bool CVisMain::IsNodeRowRegistered(ENodeRow row) { return g_Rows[row].constructor != nullptr; }

namespace {
// An editor-only row whose node class takes the entity class T.
template <class T, class TNode>
void RegisterEditorRow(CVisMain::ENodeRow row) {
    if (CVisMain::IsNodeRowRegistered(row)) return;
    CVisMain::RegisterNodeRow(
        row, [](CGdEntity& entity) { return dynamic_cast<T*>(&entity) != nullptr; },
        [](const SVisNodeContext& context, CGdEntity& entity) -> CVisNode* {
            // The cast needs no check because CreateEntityNode calls the constructor only after
            // the row's condition has found a T.
            return new TNode(context.scene, static_cast<T*>(&entity));
        });
}
}  // namespace

// Fills only rows that are still empty, so a caller can install its own constructor beforehand,
// and repeated calls change nothing. The order of the calls here has no influence on which row
// wins; that depends on the row index alone.
void CVisMain::RegisterBuiltInRows() {
    if (!IsNodeRowRegistered(ROW_FIGURE_WORKER))
        RegisterNodeRow(
            ROW_FIGURE_WORKER,
            [](CGdEntity& entity) {
                const auto* figure = dynamic_cast<CGdFigure*>(&entity);
                return figure && figure->GetTask() == CGdFigure::TASK_WORKER;
            },
            [](const SVisNodeContext& context, CGdEntity& entity) -> CVisNode* {
                return new CVisFigureWorker(context.scene, static_cast<CGdFigure*>(&entity));
            });
    if (!IsNodeRowRegistered(ROW_FIGURE_AVATAR))
        RegisterNodeRow(
            ROW_FIGURE_AVATAR,
            [](CGdEntity& entity) {
                const auto* figure = dynamic_cast<const CGdFigure*>(&entity);
                return figure && CVisAvatar::CanDress(*figure);
            },
            [](const SVisNodeContext& context, CGdEntity& entity) -> CVisNode* {
                return new CVisAvatar(context.scene, static_cast<CGdFigure*>(&entity));
            });
    if (!IsNodeRowRegistered(ROW_FIGURE_SHADOW_CREATURE))
        RegisterNodeRow(
            ROW_FIGURE_SHADOW_CREATURE,
            [](CGdEntity& entity) {
                // A figure can lack the ability, so both casts must succeed. dynamic_cast turns a
                // null pointer into null, which makes a missing ability count as no match.
                return dynamic_cast<CGdFigure*>(&entity) &&
                       dynamic_cast<CGdAbilityShadowCreature*>(entity.GetAbility(CGdAbilityShadowCreature::kType));
            },
            [](const SVisNodeContext& context, CGdEntity& entity) -> CVisNode* {
                auto* ability =
                    dynamic_cast<CGdAbilityShadowCreature*>(entity.GetAbility(CGdAbilityShadowCreature::kType));
                return new CVisShadowCreature(context.scene, static_cast<CGdFigure*>(&entity), ability, true);
            });
    // Accepts any figure, including those the three rows above describe, so its index must be the
    // highest of the figure rows.
    if (!IsNodeRowRegistered(ROW_FIGURE))
        RegisterNodeRow(
            ROW_FIGURE, [](CGdEntity& entity) { return dynamic_cast<CGdFigure*>(&entity) != nullptr; },
            [](const SVisNodeContext& context, CGdEntity& entity) -> CVisNode* {
                return new CVisFigure(context.scene, static_cast<CGdFigure*>(&entity), true);
            });
    RegisterEditorRow<CGdPortalPoint, CVisEditorPortalPoint>(ROW_PORTAL_POINT);
    if (!IsNodeRowRegistered(ROW_BUILDING))
        RegisterNodeRow(
            ROW_BUILDING, [](CGdEntity& entity) { return dynamic_cast<CGdBuilding*>(&entity) != nullptr; },
            [](const SVisNodeContext& context, CGdEntity& entity) -> CVisNode* {
                return new CVisBuilding(context.scene, static_cast<CGdBuilding*>(&entity), context.terrain);
            });
    RegisterEditorRow<CGdEntityAreaDefense, CVisEditorDefenseArea>(ROW_DEFENSE_AREA);
    RegisterEditorRow<CGdEntityAreaNoBuild, CVisEditorNoBuildArea>(ROW_NO_BUILD_AREA);
    RegisterEditorRow<CGdEntityScriptZone, CVisEditorScriptZone>(ROW_SCRIPT_ZONE);
    RegisterEditorRow<CGdEntityAtmoZone, CVisSoundDebugNode>(ROW_ATMO_ZONE);
    RegisterEditorRow<CGdEntityMusicZone, CVisSoundDebugNode>(ROW_MUSIC_ZONE);
    if (!IsNodeRowRegistered(ROW_WATER))
        RegisterNodeRow(
            ROW_WATER, [](CGdEntity& entity) { return dynamic_cast<CGdWater*>(&entity) != nullptr; },
            [](const SVisNodeContext& context, CGdEntity& entity) -> CVisNode* {
                auto* water = new CVisWater(context.scene, static_cast<CGdWater*>(&entity), context.editor);
                // Outside the editor the water-detail switch decides whether water areas show.
                if (!context.editor) water->SetShown(context.waterDetail);
                return water;
            });
    // Levers, travel stones and portals, in that order, before the plain object.
    if (!IsNodeRowRegistered(ROW_LEVER))
        RegisterNodeRow(
            ROW_LEVER,
            [](CGdEntity& entity) {
                return dynamic_cast<CGdObject*>(&entity) &&
                       dynamic_cast<CGdAspectLever*>(entity.GetAspect(CGdAspect::TYPE_LEVER));
            },
            [](const SVisNodeContext& context, CGdEntity& entity) -> CVisNode* {
                const auto* lever = dynamic_cast<CGdAspectLever*>(entity.GetAspect(CGdAspect::TYPE_LEVER));
                // The lever is dereferenced unchecked on the strength of the condition, which has
                // found the same aspect on the same entity just before.
                return new CVisLever(context.scene, static_cast<CGdObject*>(&entity), lever->GetSwitchState(),
                                     lever->GetLeverType() == CGdAspectLever::TYPE_GATE);
            });
    if (!IsNodeRowRegistered(ROW_TRAVEL_STONE))
        RegisterNodeRow(
            ROW_TRAVEL_STONE,
            [](CGdEntity& entity) {
                return dynamic_cast<CGdObject*>(&entity) &&
                       dynamic_cast<CGdAspectTravelStone*>(entity.GetAspect(CGdAspect::TYPE_TRAVEL_STONE));
            },
            [](const SVisNodeContext& context, CGdEntity& entity) -> CVisNode* {
                const auto* stone =
                    dynamic_cast<CGdAspectTravelStone*>(entity.GetAspect(CGdAspect::TYPE_TRAVEL_STONE));
                return new CVisTravelStone(context.scene, static_cast<CGdObject*>(&entity),
                                           stone->IsClaimed(), context.terrain, context.treeWind,
                                           context.editor);
            });
    if (!IsNodeRowRegistered(ROW_PORTAL))
        RegisterNodeRow(
            ROW_PORTAL,
            [](CGdEntity& entity) {
                return dynamic_cast<CGdObject*>(&entity) &&
                       dynamic_cast<CGdAspectPortal*>(entity.GetAspect(CGdAspect::TYPE_PORTAL));
            },
            [](const SVisNodeContext& context, CGdEntity& entity) -> CVisNode* {
                const auto* portal = dynamic_cast<CGdAspectPortal*>(entity.GetAspect(CGdAspect::TYPE_PORTAL));
                // The third argument is true only while no disabling is outstanding: a counter of
                // 0 gives true, a counter of 2 gives false.
                return new CVisPortal(context.scene, static_cast<CGdObject*>(&entity),
                                      portal->GetDisableCounter() == 0, context.terrain, context.treeWind,
                                      context.editor);
            });
    if (!IsNodeRowRegistered(ROW_OBJECT_RESOURCE))
        RegisterNodeRow(
            ROW_OBJECT_RESOURCE,
            [](CGdEntity& entity) { return dynamic_cast<CGdObjectResource*>(&entity) != nullptr; },
            [](const SVisNodeContext& context, CGdEntity& entity) -> CVisNode* {
                return new CVisObjectResource(context.scene, static_cast<CGdObjectResource*>(&entity),
                                              context.treeWind, context.terrain);
            });
    if (!IsNodeRowRegistered(ROW_PROJECTILE))
        RegisterNodeRow(
            ROW_PROJECTILE,
            [](CGdEntity& entity) { return dynamic_cast<CGdProjectileBase*>(&entity) != nullptr; },
            [](const SVisNodeContext& context, CGdEntity& entity) -> CVisNode* {
                return new CVisProjectile(context.scene, static_cast<CGdProjectileBase*>(&entity));
            });
    // Levers, travel stones and portals are CGdObject too, so this row may only be reached after
    // their conditions have failed.
    if (!IsNodeRowRegistered(ROW_OBJECT))
        RegisterNodeRow(
            ROW_OBJECT, [](CGdEntity& entity) { return dynamic_cast<CGdObject*>(&entity) != nullptr; },
            [](const SVisNodeContext& context, CGdEntity& entity) -> CVisNode* {
                return new CVisObject(context.scene, static_cast<CGdObject*>(&entity), context.terrain,
                                      context.treeWind, context.editor);
            });
}

std::uint32_t CVisMain::GetRowCategory(ENodeRow row) { return kRows[row].category; }

bool CVisMain::IsRowEditorOnly(ENodeRow row) { return kRows[row].editorOnly; }

void CVisMain::CreateEntityNode(CGdEntity* entity) {
    if (!entity) return;
    const std::uint32_t category = entity->GetCategory();
    // The bound also keeps the shifts by category on the 32-bit g_Reported defined, since 22 is
    // the highest bit used.
    if (category < 1 || category > 22) return;
    if (category == CGdEntity::CATEGORY_IMPOSTOR) {
        auto* impostor = dynamic_cast<CGdEntityImpostor*>(entity);
        if (impostor) m_Impostors.insert(new CVisImpostor(*impostor));
        return;
    }
    // Categories without any row leave here silently; the warning below is only for those that
    // have rows but no registered constructor.
    if (!MakesNodes(category)) return;

    SVisNodeContext context;
    context.scene = m_Scene.get();
    context.terrain = m_Terrain.get();
    context.treeWind = m_TreeWind.get();
    context.editor = m_Editor != 0;
    context.waterDetail = m_WaterDetail != 0;

    bool registered = false;
    for (int i = 0; i < ROW_COUNT; ++i) {
        const SRowInfo& info = kRows[i];
        if (info.category != category) continue;
        // Leaves the function before the warning, so editor-only categories are not reported
        // outside the editor.
        if (info.editorOnly && !m_Editor) return;
        const SRow& row = g_Rows[i];
        if (!row.constructor) continue;
        // Set before the condition is tried: an entity that no condition accepts stays without a
        // node but does not count as a missing visual.
        registered = true;
        if (row.condition && !row.condition(*entity)) continue;
        // The unique_ptr holds the node until the map has accepted its pointer. If the key exists
        // already, emplace inserts nothing and the new node is destroyed on return; release gives
        // up ownership only after a successful insert, because the map stores the plain pointer.
        std::unique_ptr<CVisNode> node(row.constructor(context, *entity));
        if (!node) return;
        // One node per entity: a second report of the same entity keeps the first node.
        if (CVisManager::GetInstance()->GetEntityNodes().emplace(
                CVisManager::SEntityKey{category, entity->GetSubCategory(), entity->GetID()}, node.get()).second)
            node.release();
        return;
    }
    // One bit per category limits the warning to once until RegisterNodeRow clears it: category 13
    // tests and sets bit 13, which is 8192.
    if (!registered && !(g_Reported & (1u << category))) {
        g_Reported |= 1u << category;
        CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_WARN, "VIS",
                                            "CVisMain::CreateEntityNode: no visual for category %u yet", category);
    }
}

void CVisMain::MakeEntityNodes() {
    CGdEntityQuery query(CGdEntityQuery::kAllCategories);
    const std::vector<CGdEntityPositioned*>& placed = query.GetResult();
    // Rounding up makes 100 rounds cover everything: 250 entities give a quota of 3, so 83 rounds
    // take 249, the 84th takes the last one and the remaining 16 only report progress. Rounded
    // down, the quota would be 2 and 50 entities would be left out.
    const auto quota = static_cast<std::size_t>(std::ceil(static_cast<double>(placed.size()) * 0.01));
    std::size_t next = 0;
    // All hundred rounds run even for an empty world, so OnProgress gets a fixed number of calls
    // when m_Progress is set.
    for (int percent = 0; percent < 100; ++percent) {
        for (std::size_t n = 0; n < quota && next < placed.size(); ++n) CreateEntityNode(placed[next++]);
        if (m_Progress) m_Progress->OnProgress();
    }
    // Impostors come from an iterator of their own after the last progress step, and
    // CreateEntityNode sends them to m_Impostors instead of the node map.
    CGdEntityIterator impostors(CGdEntity::CATEGORY_IMPOSTOR);
    while (CGdEntity* impostor = impostors.Next()) CreateEntityNode(impostor);
}
