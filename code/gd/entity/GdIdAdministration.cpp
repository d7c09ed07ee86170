/*
 * Hands out entity ids, keeps the registries that find entities by id, category or tag, and passes
 * game events on to its listeners. AddEntity enters an entity in both the id and the category
 * registry and RemoveEntity takes it out; the world entity is kept out of the id registry and held
 * in its own pointer. Registered entities are owned in the end: Clear deletes whatever is left,
 * the world last, and the destructor runs it after warning the listeners.
 */
#include "GdIdAdministration.h"

#include <algorithm>
#include <vector>

#include "BaseAssert.h"
#include "BaseStringConversion.h"
#include "GdEntity.h"
#include "GdEntityRef.h"
#include "GdGameServices.h"
#include "GdTriggerManager.h"
#include "MatVector3.h"

namespace {
// The highest id GetNewID gives out. After it m_NextId stays at 0xFFFFFFFE, so the counter never
// wraps round to ids already used.
constexpr uint32_t kLastId = 0xFFFFFFFDu;
}  // namespace

CGdIdAdministration::CGdIdAdministration(uint32_t firstId) : m_NextId(firstId) {
    CGdTriggerManager::GetInstance().SetIdAdministration(this);
}

// The order matters: listeners hear of the new state and the teardown while the entities still
// exist, then Clear deletes them, and only then is the trigger manager detached. HasInstance is
// asked first so that GetInstance is called only when there is a trigger manager.
CGdIdAdministration::~CGdIdAdministration() {
    SetState(STATE_TEARDOWN);
    m_Listeners.Notify([](CGdIdAdministrationListener& listener) { listener.OnMapTeardown(); });
    Clear();
    if (CGdTriggerManager::HasInstance()) CGdTriggerManager::GetInstance().SetIdAdministration(nullptr);
}

// --- ids and entities ---

uint32_t CGdIdAdministration::GetNewID() {
    if (m_NextId > kLastId) {
        AssertFailedMsg(".\\GdIdAdministration.cpp", 288, "CGdIdAdministration::GetNewID", "%s",
                        "CGdIdAdministration::GetNewID: no more ID's left...");
        // Reached when the assertion returns. Callers get 0 as the sign that no id is left, and
        // the counter stays unchanged.
        if (m_NextId > kLastId) return 0;
    }
    return m_NextId++;
}

// Looking up a category not seen before creates an empty map for it, even from const methods.
std::map<uint32_t, CGdEntity*>& CGdIdAdministration::CategoryEntries(uint32_t category) const {
    return m_CategoryRegistry[category];
}

// Category and id must be final before this call, as both serve as keys. The listeners are told
// last, so they can already find the entity in the registries.
void CGdIdAdministration::AddEntity(CGdEntity* entity) {
    const uint32_t category = entity->GetCategory();
    if (category != CGdEntity::CATEGORY_WORLD) m_IdRegistry[entity->GetID()] = entity;
    CategoryEntries(category)[entity->GetID()] = entity;
    if (category == CGdEntity::CATEGORY_WORLD) SetWorld(entity);
    m_Listeners.Notify([entity](CGdIdAdministrationListener& listener) { listener.OnEntityCreate(entity); });
}

// The entity must still be readable here: its id and category select the entries, and listeners
// receive the pointer afterwards, even when no entry was removed.
void CGdIdAdministration::RemoveEntity(CGdEntity* entity) {
    const uint32_t category = entity->GetCategory();
    // Only this entity's own entries go: a later entity registered under the same id keeps its place.
    if (category != CGdEntity::CATEGORY_WORLD) {
        auto it = m_IdRegistry.find(entity->GetID());
        if (it != m_IdRegistry.end() && it->second == entity) m_IdRegistry.erase(it);
    }
    EntityMap& entries = CategoryEntries(category);
    auto it = entries.find(entity->GetID());
    if (it != entries.end() && it->second == entity) entries.erase(it);
    if (entity == m_World) {
        m_World = nullptr;
        m_WorldTyped = nullptr;
    }
    m_Listeners.Notify([entity](CGdIdAdministrationListener& listener) { listener.OnEntityDestroy(entity); });
}

CGdEntity* CGdIdAdministration::GetEntity(uint32_t id) const {
    auto it = m_IdRegistry.find(id);
    return it == m_IdRegistry.end() ? nullptr : it->second;
}

CGdEntity* CGdIdAdministration::GetEntityByRef(const CGdEntityRef& ref) const {
    return GetEntity(ref.ID);
}

// Compares the whole reference, since the id alone may by now belong to another entity.
// GetEntityByRef skips this test and goes by the id only.
bool CGdIdAdministration::IsRefValid(const CGdEntityRef& ref) const {
    const CGdEntity* entity = GetEntity(ref.ID);
    return entity && entity->GetRef() == ref;
}

// Fills the caller's map with a copy, so the caller can loop over it while entities are added or
// removed. The copied pointers are not kept up to date.
CGdIdAdministration::EntityMap& CGdIdAdministration::GetCategoryMap(EntityMap& out, uint32_t category) const {
    out = CategoryEntries(category);
    return out;
}

CGdIdAdministration::EntityMap& CGdIdAdministration::GetFigureMap(EntityMap& out) const {
    return GetCategoryMap(out, CGdEntity::CATEGORY_FIGURE);
}

// Uses find instead of CategoryEntries, so that counting an unknown category does not create it.
uint32_t CGdIdAdministration::GetCategoryCount(uint32_t category) const {
    auto it = m_CategoryRegistry.find(category);
    return it == m_CategoryRegistry.end() ? 0 : uint32_t(it->second.size());
}

bool CGdIdAdministration::IsCategoryEmpty(uint32_t category) const {
    return GetCategoryCount(category) == 0;
}

// Searches the figures in ascending id, so the living figure with the lowest id wins when several
// carry the same links. Dead figures are passed over.
CGdEntity* CGdIdAdministration::FindFigureByLink(uint32_t a, uint32_t b) const {
    for (const auto& [id, figure] : CategoryEntries(CGdEntity::CATEGORY_FIGURE)) {
        if (!figure->IsAlive()) continue;
        const auto links = IGdEntityClasses::Get().GetFigureLinks(*figure);
        if (links && links->first == a && links->second == b) return figure;
    }
    return nullptr;
}

// Takes the human player with the lowest id. A result of 0 can mean that there is none or that the
// value itself is 0.
uint8_t CGdIdAdministration::GetFirstHumanPlayerValue() const {
    for (const auto& [id, player] : CategoryEntries(CGdEntity::CATEGORY_PLAYER)) {
        if (const auto value = IGdEntityClasses::Get().GetHumanPlayerValue(*player)) return *value;
    }
    return 0;
}

// --- tags ---

void CGdIdAdministration::AddTag(const std::string& tag, uint32_t id) {
    // The upper-case key makes lookups ignore case, while the original spelling is kept beside the
    // id. For example, ("Gate", 12) is stored under "GATE" and found again by "gate".
    m_Tags.emplace(ToUpper(tag), std::make_pair(tag, id));
    m_Listeners.Notify([&](CGdIdAdministrationListener& listener) { listener.OnTagAdded(tag.c_str(), id); });
}

void CGdIdAdministration::RemoveTag(const std::string& tag) {
    m_Tags.erase(ToUpper(tag));
}

// A tag holds an id, not a pointer, so a tag whose entity has been removed gives null.
CGdEntity* CGdIdAdministration::GetEntityByTag(const std::string& tag) const {
    auto it = m_Tags.find(ToUpper(tag));
    return it == m_Tags.end() ? nullptr : GetEntity(it->second.second);
}

CGdIdAdministration::TagMap& CGdIdAdministration::GetNameMap(TagMap& out) const {
    out = m_NameMap;
    return out;
}

// --- listeners and state ---

void CGdIdAdministration::AddListener(CGdIdAdministrationListener* listener, const char* description) {
    m_Listeners.Add(listener, description);
}

void CGdIdAdministration::RemoveListener(CGdIdAdministrationListener* listener) {
    m_Listeners.Remove(listener);
}

bool CGdIdAdministration::HasListener(const CGdIdAdministrationListener* listener) const {
    return m_Listeners.Has(listener);
}

// The new state is stored before the listeners run, so it is already current for them. They are
// told even when the state is set to the value it had.
void CGdIdAdministration::SetState(uint32_t state) {
    const uint32_t previous = m_State;
    m_State = state;
    m_Listeners.Notify(
        [&](CGdIdAdministrationListener& listener) { listener.OnStateChange(state, previous); });
}

// This and the following Notify methods only forward their arguments to the listeners and change
// nothing in the registries.
void CGdIdAdministration::NotifyPlayerTravel(CGdEntity* player) {
    m_Listeners.Notify([&](CGdIdAdministrationListener& l) { l.OnPlayerTravel(player); });
}
void CGdIdAdministration::NotifyCommandEvent() {
    m_Listeners.Notify([](CGdIdAdministrationListener& l) { l.OnCommandEvent(); });
}
void CGdIdAdministration::NotifyBuildingOwnerChange(CGdEntity* building) {
    m_Listeners.Notify([&](CGdIdAdministrationListener& l) { l.OnBuildingOwnerChange(building); });
}
void CGdIdAdministration::NotifyTeamChange(CGdEntity* entity, uint32_t previousTeam) {
    m_Listeners.Notify([&](CGdIdAdministrationListener& l) { l.OnTeamChange(entity, previousTeam); });
}
void CGdIdAdministration::NotifyLootChanged(CGdEntity* entity) {
    m_Listeners.Notify([&](CGdIdAdministrationListener& l) { l.OnLootChanged(entity); });
}
void CGdIdAdministration::NotifyFigureOwnerChange(CGdEntity* figure) {
    m_Listeners.Notify([&](CGdIdAdministrationListener& l) { l.OnFigureOwnerChange(figure); });
}
void CGdIdAdministration::NotifyPlayerEvent(CGdEntity* player) {
    m_Listeners.Notify([&](CGdIdAdministrationListener& l) { l.OnPlayerEvent(player); });
}
void CGdIdAdministration::NotifySpellEffect(CGdEntity* source, CGdEntity* target, uint32_t spellId) {
    m_Listeners.Notify([&](CGdIdAdministrationListener& l) { l.OnSpellEffect(source, target, spellId); });
}
void CGdIdAdministration::NotifySpellEffectBuilding(CGdEntity* sourceBuilding, CGdEntity* target,
                                                    uint32_t spellId) {
    m_Listeners.Notify(
        [&](CGdIdAdministrationListener& l) { l.OnSpellEffectBuilding(sourceBuilding, target, spellId); });
}
void CGdIdAdministration::NotifySpellEvent15(CGdEntity* source, CGdEntity* target, uint32_t spellId) {
    m_Listeners.Notify([&](CGdIdAdministrationListener& l) { l.OnSpellEvent15(source, target, spellId); });
}
void CGdIdAdministration::NotifySpellEffectAtPosition(uint32_t spellId, const CMatVector3& position) {
    m_Listeners.Notify([&](CGdIdAdministrationListener& l) { l.OnSpellEffectAtPosition(spellId, position); });
}
void CGdIdAdministration::NotifySpellEffectLink(CGdEntity* source, CGdEntity* target, uint32_t spellId) {
    m_Listeners.Notify([&](CGdIdAdministrationListener& l) { l.OnSpellEffectLink(source, target, spellId); });
}
void CGdIdAdministration::NotifySpellEffectFigure(CGdEntity* figure, CGdEntity* spell) {
    m_Listeners.Notify([&](CGdIdAdministrationListener& l) { l.OnSpellEffectFigure(figure, spell); });
}
void CGdIdAdministration::NotifySpellEvent19(CGdEntity* entity, uint32_t spellId) {
    m_Listeners.Notify([&](CGdIdAdministrationListener& l) { l.OnSpellEvent19(entity, spellId); });
}
void CGdIdAdministration::NotifySpellEvent20(float x, float height, float z, double strength) {
    m_Listeners.Notify([&](CGdIdAdministrationListener& l) { l.OnSpellEvent20(x, height, z, strength); });
}

// --- maintenance ---

void CGdIdAdministration::DeleteFlaggedEntities() {
    // Walks a copy because each deletion may change the live map, which would invalidate a loop
    // over it.
    EntityMap spells;
    GetCategoryMap(spells, CGdEntity::CATEGORY_SPELL);
    const EntityMap& live = CategoryEntries(CGdEntity::CATEGORY_SPELL);
    for (const auto& [id, spell] : spells) {
        // Deleting one spell may take others with it.
        auto it = live.find(id);
        // The pointer is compared too, in case another spell now has the id. With spells 5, 8 and
        // 9, if deleting 5 also removes 8, the lookup of 8 fails and the loop goes on to 9 without
        // touching freed memory.
        if (it == live.end() || it->second != spell) continue;
        if (IGdSpellEntities::Get().IsFlaggedForDeletion(*spell)) delete spell;
    }
}

void CGdIdAdministration::Clear() {
    // Ascending ids, so that the order of destruction does not depend on the hash table.
    while (!m_IdRegistry.empty()) {
        // Each round works from a sorted list of the ids present now; entities registered during
        // the deletions are caught by the next round. The outer loop ends only if deleting an
        // entity takes it out of m_IdRegistry.
        std::vector<uint32_t> ids;
        ids.reserve(m_IdRegistry.size());
        for (const auto& [id, entity] : m_IdRegistry) ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        for (uint32_t id : ids) {
            // Looked up afresh, because an earlier deletion may have destroyed this entity as
            // well.
            auto it = m_IdRegistry.find(id);
            if (it != m_IdRegistry.end()) delete it->second;
        }
    }
    // The world is not in m_IdRegistry, so the loop above leaves it alive until all other
    // registered entities are gone. Without a world this deletes null, which does nothing.
    delete m_World;
    m_World = nullptr;
    m_WorldTyped = nullptr;
    // Numbering restarts at 1, whatever first id the constructor was given. The listeners stay
    // registered.
    m_NextId = 1;
    m_IdRegistry.clear();
    m_CategoryRegistry.clear();
    m_Tags.clear();
}
