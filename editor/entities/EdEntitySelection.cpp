/*
 * Keeps the list of selected entities as ids from the CEdID table and carries out the group edits
 * on them: rotating, raising, moving and deleting. Changes to the list end in NotifyChanged(),
 * which swaps the highlight rings and announces the new selection. Edits first resolve the ids to
 * entities that still exist, record them in the pending undo entry and then emit a property
 * change. That entry exists only between BeginModify() and EndModify(), so callers must put them
 * around an edit that should be undoable; deleting builds and pushes its own entry. Signals about
 * deleted or created entities, secured zones and the render filter keep the list current.
 */
#include "EdEntitySelection.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "BaseAssert.h"
#include "EdGameWidget.h"
#include "EdRenderFilter.h"
#include "EdUndoRedoEntity.h"
#include "EdUndoRedoManager.h"
#include "GdAspectLever.h"
#include "GdBuilding.h"
#include "GdIdAdministration.h"
#include "GdObject.h"
#include "GdPathManagerService.h"
#include "GdWorld.h"
#include "MatMatrix33.h"
#include "MatMatrix43.h"
#include "ResBuildingRTS.h"
#include "ResMain.h"
#include "ResModelList.h"
#include "ResObject.h"
#include "ResResource.h"
#include "SignalHandler.h"
#include "VisMain.h"
#include "VisManager.h"
#include "VisNode.h"

namespace {

constexpr float kSelectionTwoPi = 6.2831855f;
constexpr float kSelectionMaxHeightDelta = 300.0f;
// The far map edges keep this much room.
constexpr float kSelectionFarMargin = 5.0f;
constexpr int kRingOff = 0;
constexpr int kRingSelected = 3;

// What was highlighted last, for the whole process: made by the first change notification.
std::unique_ptr<std::vector<uint32_t>> g_PreviousSelection;

// Goes from id to reference to entity. The result is null when the id is no longer in the table,
// and callers must expect that.
CGdEntity* EntityOf(uint32_t id) {
    const CGdEntityRef* ref = CEdID::GetInstance().Find(id);
    return ref ? CGdIdAdministration::GetInstance().GetEntityByRef(*ref) : nullptr;
}

// Lights or clears rings depending on the kind. Ids that the table no longer knows are skipped,
// and nothing is sent when no ring remains.
void ShowRings(const std::vector<uint32_t>& ids, int kind) {
    // Without a visualisation there are no nodes to light.
    if (!CVisManager::GetInstance()) return;
    std::set<CVisMain::SSelectionRing> rings;
    const CEdID& table = CEdID::GetInstance();
    for (uint32_t id : ids)
        if (const CGdEntityRef* ref = table.Find(id))
            rings.insert({ref->Category, ref->SubCategory, ref->ID, kind});
    if (!rings.empty()) CVisMain::ShowSelectionRings(rings);
}

// Brings an angle into 0 to 2π, both ends included: -0.5 becomes about 5.78 and 7 becomes about
// 0.72. NaN and infinity become 0.
float Wrap(float angle) {
    // Steps of 2π no longer change a huge float: bring it near first, or the loops never end.
    if (!std::isfinite(angle)) return 0.0f;
    // fmod() keeps the sign, so a large negative angle is still negative here and the first loop
    // lifts it into range.
    if (std::fabs(angle) > 1000.0f) angle = std::fmod(angle, kSelectionTwoPi);
    while (angle < 0.0f) angle += kSelectionTwoPi;
    while (angle > kSelectionTwoPi) angle -= kSelectionTwoPi;
    return angle;
}

// Axis 0 is x, 1 is y and anything else z, matching the pitch, angle and roll setters chosen in
// ApplyRotation().
float AngleOf(const CGdEntityPositioned& entity, int axis) {
    const CMatEulerAngles& angle = entity.GetAngle();
    return axis == 0 ? angle.x : axis == 1 ? angle.y : angle.z;
}

// The collision shape of the entity's database record and whether the entity's own blocking is lifted
// while it is tested.
const CGeoMesh* PlacementShape(const CGdEntityPositioned& entity, bool& lift) {
    CResMain& database = CResMain::GetInstance();
    lift = false;
    switch (entity.GetCategory()) {
        case CGdEntity::CATEGORY_BUILDING: {
            const auto& building = static_cast<const CGdBuilding&>(entity);
            lift = true;
            // The cast brings both branches to the common base, since the RTS and NPC records come
            // from different tables.
            const CResBase& record = building.IsRTS() ? static_cast<const CResBase&>(database.BuildingGetRTS(building.GetType()))
                                                      : database.BuildingGetNPC(building.GetType());
            return record.GetModelList().GetCollisionShape();
        }
        case CGdEntity::CATEGORY_OBJECT: {
            const auto& object = static_cast<const CGdObject&>(entity);
            // Objects without a lever and levers that are no gate are lifted; the one exception is
            // a gate whose switch state is 0.
            const auto* lever = dynamic_cast<const CGdAspectLever*>(entity.GetAspect(CGdAspect::TYPE_LEVER));
            // A closed gate's blocking is not registered, so there is nothing of its own to lift.
            lift = !lever || lever->GetLeverType() != CGdAspectLever::TYPE_GATE || lever->GetSwitchState() != 0;
            return database.ObjectGet(object.GetObjectType()).GetModelList().GetCollisionShape();
        }
        case CGdEntity::CATEGORY_RESOURCE_OBJECT: {
            const auto& resource = static_cast<const CGdObject&>(entity);
            const CResResource& record = database.ResourceGet(resource.GetObjectType());
            lift = record.GetKind() == 2;
            return record.GetModelList().GetCollisionShape();
        }
        default:
            // Without a shape there is nothing to collide, and CanPlace() then accepts the
            // position.
            return nullptr;
    }
}

}  // namespace

CEdEntitySelection::CEdEntitySelection() {
    // These connections are matched by signature text at run time, so the type names must stay
    // spelled as in the declarations, b32 and u32 included. A mismatch compiles and merely leaves
    // the slot unconnected with a warning.
    CSignalHandler* hub = &CSignalHandler::GetInstance();
    connect(hub, SIGNAL(SigEntityDeleted(const CGdID*)), this, SLOT(OnSignalEntityDeleted(const CGdID*)));
    connect(hub, SIGNAL(SigSecureZonesChanged(b32)), this, SLOT(SetSecureZones(b32)));
    connect(hub, SIGNAL(SigEntityCreated(CGdEntity*)), this, SLOT(OnEntityCreated(CGdEntity*)));
    connect(hub, SIGNAL(SigRenderFilterChanged(u32)), this, SLOT(OnRenderFilterChanged(u32)));
    CEdID::GetInstance().AddListener(this, "CEdEntitySelection");
}

CEdEntitySelection::~CEdEntitySelection() {
    // The id table may already be gone at the end of the run.
    if (CEdID* table = CEdID::GetInstancePointer()) table->RemoveListener(this);
}

bool CEdEntitySelection::IsZoneCategory(uint32_t category) {
    switch (category) {
        case CGdEntity::CATEGORY_ATMO_ZONE:
        case CGdEntity::CATEGORY_MUSIC_ZONE:
        case CGdEntity::CATEGORY_DEFENSE_AREA:
        case CGdEntity::CATEGORY_NO_BUILD_AREA:
        case CGdEntity::CATEGORY_SCRIPT_ZONE:
            return true;
        default:
            return false;
    }
}

// After this the next notification starts from the selection of that moment, so rings lit earlier
// for other entities are not switched off by it.
void CEdEntitySelection::ResetPreviousSelection() { g_PreviousSelection.reset(); }

// Publishes the current list. With skipPrevious the old rings are left alone, which OnIDRemoved()
// uses for an id that is just leaving the table.
void CEdEntitySelection::NotifyChanged(bool skipPrevious) {
    if (!g_PreviousSelection) g_PreviousSelection = std::make_unique<std::vector<uint32_t>>(m_Selected);
    // Off must come before on. Going from {1, 2} to {2, 3} clears 1 and 2, then lights 2 and 3;
    // the other way round, 2 would stay dark.
    if (!skipPrevious) ShowRings(*g_PreviousSelection, kRingOff);
    ShowRings(m_Selected, kRingSelected);
    CSignalHandler::GetInstance().EmitSelectionChanged();
    *g_PreviousSelection = m_Selected;
}

// Script groups, zones while they are secured and entities already selected are ignored without a
// notification.
void CEdEntitySelection::Add(const CGdID& ref) {
    if (ref.Category == CGdEntity::CATEGORY_SCRIPT_GROUP) return;
    if (m_SecureZones == 1 && IsZoneCategory(ref.Category)) return;
    if (IsSelected(ref)) return;
    m_Selected.push_back(CEdID::GetInstance().Register(ref));
    NotifyChanged(false);
}

void CEdEntitySelection::Add(const CGdEntity& entity) { Add(entity.GetRef()); }

void CEdEntitySelection::Remove(const CGdID& ref, bool dropRingNow) {
    // An id of 0 means that the table doesn't know the entity, so it can't be selected either.
    const uint32_t id = CEdID::GetInstance().FindEntity(ref);
    const auto it = id ? std::find(m_Selected.begin(), m_Selected.end(), id) : m_Selected.end();
    if (it == m_Selected.end()) return;
    // Takes the ring off the visual node at once, ahead of the general ring update in
    // NotifyChanged().
    if (dropRingNow)
        if (CVisManager* manager = CVisManager::GetInstance()) {
            const auto& nodes = manager->GetEntityNodes();
            const auto node = nodes.find({ref.Category, ref.SubCategory, ref.ID});
            if (node != nodes.end()) node->second->RemoveDonut();
        }
    m_Selected.erase(it);
    NotifyChanged(false);
}

void CEdEntitySelection::Clear() {
    m_Selected.clear();
    NotifyChanged(false);
}

// Replaces the whole list with one notification. The checks of Add() are not made here, so the
// caller decides about zones, script groups and duplicates.
void CEdEntitySelection::SetSelection(const std::vector<CGdID>& refs) {
    CEdID& table = CEdID::GetInstance();
    m_Selected.clear();
    m_Selected.reserve(refs.size());
    for (const CGdID& ref : refs) m_Selected.push_back(table.Register(ref));
    NotifyChanged(false);
}

// Ids without a reference are left out, so the result can be shorter than the selection.
void CEdEntitySelection::GetEntities(std::vector<CGdID>& out) const {
    out.clear();
    const CEdID& table = CEdID::GetInstance();
    for (uint32_t id : m_Selected)
        if (const CGdEntityRef* ref = table.Find(id)) out.push_back(*ref);
}

bool CEdEntitySelection::IsSelected(const CGdID& ref) const {
    const uint32_t id = CEdID::GetInstance().FindEntity(ref);
    return id && std::find(m_Selected.begin(), m_Selected.end(), id) != m_Selected.end();
}

// Meant for callers that know exactly one entity is selected; any other count asserts and gives
// null. Null is also possible for a single id whose entity is gone.
CGdEntity* CEdEntitySelection::GetSingleEntity() const {
    if (m_Selected.size() != 1) {
        AssertFailedMsg(".\\EdEntitySelection.cpp", 0, "CEdEntitySelection::GetSingleEntity",
                        "m_Selection.size() == 1");
        return nullptr;
    }
    return EntityOf(m_Selected.front());
}

void CEdEntitySelection::OnIDRemoved(uint32_t id) {
    const auto it = std::find(m_Selected.begin(), m_Selected.end(), id);
    if (it == m_Selected.end()) return;
    m_Selected.erase(it);
    NotifyChanged(true);
}

void CEdEntitySelection::SetSecureZones(b32 on) {
    m_SecureZones = on;
    if (!on) return;
    // Works on a copy, because Remove() erases from the list that would otherwise be walked.
    std::vector<CGdID> refs;
    GetEntities(refs);
    for (const CGdID& ref : refs)
        if (IsZoneCategory(ref.Category)) Remove(ref, false);
}

void CEdEntitySelection::OnSignalEntityDeleted(const CGdID* ref) {
    if (ref) Remove(*ref, false);
}

// A new entity replaces the selection, unless the render filter hides it; then the selection just
// ends up empty, as it does for null.
void CEdEntitySelection::OnEntityCreated(CGdEntity* entity) {
    m_Selected.clear();
    NotifyChanged(false);
    const CEdRenderFilter* filter = CEdRenderFilter::GetInstancePointer();
    if (entity && !(filter && filter->IsHidden(*entity))) Add(*entity);
}

void CEdEntitySelection::OnRenderFilterChanged(u32 filter) {
    // The announced bits, not the filter object: the filter announces itself while it is being made.
    std::vector<CGdID> hidden;
    // A set bit means that the category is hidden. The references are collected first and removed
    // afterwards.
    for (CGdEntity* entity : ExistingEntities())
        if (CEdRenderFilter::BitForCategory(entity->GetCategory()) & filter) hidden.push_back(entity->GetRef());
    for (const CGdID& ref : hidden) Remove(ref, false);
}

// Keeps the selection order and drops ids whose entity is gone. The pointers are not owned and
// hold only until an entity is deleted.
std::vector<CGdEntity*> CEdEntitySelection::ExistingEntities() const {
    std::vector<CGdEntity*> entities;
    entities.reserve(m_Selected.size());
    for (uint32_t id : m_Selected)
        if (CGdEntity* entity = EntityOf(id)) entities.push_back(entity);
    return entities;
}

// Starting again before EndModify() discards the unfinished entry without pushing it.
void CEdEntitySelection::BeginModify() {
    m_PendingUndo = std::make_unique<CEdUndoRedoEntity>("Undo entity modifications");
    m_PendingUndo->Reserve(m_Selected.size());
}

void CEdEntitySelection::EndModify() {
    if (m_PendingUndo) CEdUndoRedoManager::GetInstance().Push(std::move(m_PendingUndo));
}

// Has to run before the entity is changed. Outside BeginModify() and EndModify() it does nothing,
// and the edit goes ahead without undo.
void CEdEntitySelection::Record(CGdEntity& entity) {
    if (m_PendingUndo) m_PendingUndo->AddEntity(&entity, CEdUndoRedoEntity::eModified);
}

void CEdEntitySelection::ApplyRotation(int axis, float value, bool absolute) {
    for (CGdEntity* entity : ExistingEntities()) {
        auto* positioned = dynamic_cast<CGdEntityPositioned*>(entity);
        if (!positioned) continue;
        const float current = AngleOf(*positioned, axis);
        if (absolute && current == value) continue;
        Record(*entity);
        // A relative turn adds to the current angle: 6.0 plus 0.5 gives 6.5, which wraps to about
        // 0.217.
        const float angle = Wrap(absolute ? value : current + value);
        if (axis == 0)
            positioned->SetPitch(angle);
        else if (axis == 1)
            positioned->SetAngle(angle);
        else
            positioned->SetRoll(angle);
        // The world and the visual follow the new angle only through a placement.
        positioned->SetPosition(positioned->GetWorldPosition());
    }
    CSignalHandler::GetInstance().EmitEntityPropertyChanges();
}

void CEdEntitySelection::RotateSelected(int axis, float delta) { ApplyRotation(axis, delta, false); }

void CEdEntitySelection::SetRotation(int axis, float value) { ApplyRotation(axis, value, true); }

void CEdEntitySelection::RaiseSelected(float delta) {
    for (CGdEntity* entity : ExistingEntities()) {
        const uint32_t category = entity->GetCategory();
        if (category != CGdEntity::CATEGORY_OBJECT && category != CGdEntity::CATEGORY_RESOURCE_OBJECT) continue;
        auto* object = dynamic_cast<CGdObject*>(entity);
        if (!object) continue;
        Record(*entity);
        // Capped at the top only: 290 raised by 20 ends at 300, while lowering has no limit here.
        object->SetHeightDelta(std::min(object->GetHeightDelta() + delta, kSelectionMaxHeightDelta));
    }
    CSignalHandler::GetInstance().EmitEntityPropertyChanges();
}

std::optional<CMatVector3> CEdEntitySelection::GetCenter() const { return CenterOf(ExistingEntities()); }

// Averages the positions rather than taking the middle of their extent: x values of 10, 20 and 60
// give 30. Water is left out, as it isn't moved either, and y is 0. Nothing to average gives no
// value.
std::optional<CMatVector3> CEdEntitySelection::CenterOf(const std::vector<CGdEntity*>& entities) {
    double x = 0.0, z = 0.0;
    uint32_t count = 0;
    for (CGdEntity* entity : entities) {
        if (entity->GetCategory() == CGdEntity::CATEGORY_WATER) continue;
        const auto* positioned = dynamic_cast<const CGdEntityPositioned*>(entity);
        if (!positioned) continue;
        x += positioned->GetWorldPosition().x;
        z += positioned->GetWorldPosition().z;
        ++count;
    }
    if (count == 0) return std::nullopt;
    return CMatVector3(float(x / count), 0.0f, float(z / count));
}

int CEdEntitySelection::MoveSelected(const CMatVector3& grabOffset, bool useCellPosition, bool skipTest) {
    const CEdGameWidget* view = CEdGameWidget::GetInstance();
    if (!view) return 0;
    float x = 0.0f, z = 0.0f;
    if (useCellPosition)
        view->GetMousePosition(x, z);
    else
        view->GetMouseWorldPosition(x, z);
    return MoveSelectedTo(x, z, grabOffset, skipTest);
}

int CEdEntitySelection::MoveSelectedTo(float mouseX, float mouseZ, const CMatVector3& grabOffset, bool skipTest) {
    const std::vector<CGdEntity*> existing = ExistingEntities();
    const std::optional<CMatVector3> center = CenterOf(existing);
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    if (!center || !world) return 0;
    const CMatVector3 target(mouseX - grabOffset.x, -grabOffset.y, mouseZ - grabOffset.z);
    // One shift for all keeps the arrangement. With the centre at x 30, the mouse at 100 and a
    // grab offset of 2, the target is 98 and each entity moves by 68. The centre's y is 0, so the
    // vertical shift is just the negated grab offset.
    const CMatVector3 shift(target.x - center->x, target.y - center->y, target.z - center->z);
    auto shifted = [&shift](const CGdEntityPositioned& entity) {
        const CMatVector3& p = entity.GetWorldPosition();
        return CMatVector3(p.x + shift.x, p.y + shift.y, p.z + shift.z);
    };

    std::vector<CGdEntityPositioned*> entities;
    for (CGdEntity* entity : existing)
        if (auto* positioned = dynamic_cast<CGdEntityPositioned*>(entity)) entities.push_back(positioned);
    // The placement test is all or nothing and finishes before the first entity moves, so one
    // blocked entity keeps the whole group in place.
    if (!skipTest)
        for (CGdEntityPositioned* entity : entities)
            if (!CanPlace(*entity, shifted(*entity))) return 0;

    const float extentX = world->GetWorldSizeXMeter(), extentZ = world->GetWorldSizeYMeter();
    for (CGdEntityPositioned* entity : entities) {
        if (entity->GetCategory() == CGdEntity::CATEGORY_WATER) continue;
        const CMatVector3 p = shifted(*entity);
        const CGeoAABox& box = entity->GetBoundingBox();
        const float hx = (box.max.x - box.min.x) / 2.0f, hz = (box.max.z - box.min.z) / 2.0f;
        // Unlike the test above, the border holds back single entities while the rest move on, and
        // the result is still 1. In a world 512 wide, an entity with a half width of 2 needs x
        // from 2 to just under 505.
        if (p.x - hx < 0.0f || p.z - hz < 0.0f || p.x + hx >= extentX - kSelectionFarMargin ||
            p.z + hz >= extentZ - kSelectionFarMargin)
            continue;
        Record(*entity);
        entity->SetPosition(p);
    }
    CSignalHandler::GetInstance().EmitEntityPropertyChanges();
    return 1;
}

// Tests the entity's shape at the new position with its current turn about the y axis; pitch and
// roll are not considered.
bool CEdEntitySelection::CanPlace(CGdEntityPositioned& entity, const CMatVector3& position) {
    bool lift = false;
    const CGeoMesh* shape = PlacementShape(entity, lift);
    if (!shape) return true;
    IGdPathManager& paths = IGdPathManager::Get();
    // The entity's own blocking is lifted, or it would collide with the place it still occupies.
    // The matching call below must run whatever the outcome, so don't return in between.
    if (lift) paths.UpdateEntityBlocking(entity, shape);
    CMatMatrix33 rotation;
    rotation.SetRotation(1, entity.GetAngle().y);
    CMatMatrix43 transform;
    transform.SetRotation(rotation);
    transform.t = position;
    CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    const bool free = paths.IsShapeFree(transform, *shape, true) && world && world->IsAreaFree(transform, *shape);
    if (lift) paths.SetEntityBlocking(entity, *shape, true);
    return free;
}

void CEdEntitySelection::DeleteSelected() {
    auto entry = std::make_unique<CEdUndoRedoEntity>("Undo delete entities");
    // Taking the ids out first means that a deletion signal arriving during the loop finds nothing
    // left in the selection to remove.
    const std::vector<uint32_t> ids = std::move(m_Selected);
    m_Selected.clear();
    entry->Reserve(ids.size());
    // The selection is empty before the first entity goes.
    NotifyChanged(false);
    for (uint32_t id : ids) {
        // Each id is resolved at its turn instead of collecting pointers up front, so an entity
        // that vanished with an earlier one is skipped rather than deleted twice.
        CGdEntity* entity = EntityOf(id);
        if (!entity) continue;
        // Recording needs the living entity and so comes before the delete. Impostors are deleted
        // without being recorded, so this entry doesn't cover them.
        if (entity->GetCategory() != CGdEntity::CATEGORY_IMPOSTOR) entry->AddEntity(entity, CEdUndoRedoEntity::eRemoved);
        delete entity;
    }
    CEdUndoRedoManager::GetInstance().Push(std::move(entry));
}
