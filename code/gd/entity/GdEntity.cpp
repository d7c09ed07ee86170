/*
 * Holds what the game's entities have in common: a reference with the id, abilities, aspects,
 * links to the spells on the entity, and listeners. Abilities and aspects are owned here but enter
 * and leave the lists through the register and unregister methods, which aspects call from their
 * own constructor and destructor. Spells are held by id alone and looked up at each use, since one
 * may have ended meanwhile. Save writes two kinds of record, a short one for maps and a full one
 * for save games, and the reading constructor takes them back in the same order.
 */
#include "GdEntity.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "BaseAssert.h"
#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAbilityBase.h"
#include "GdAspect.h"
#include "GdAspectFactory.h"
#include "GdFactoryServices.h"
#include "GdGameServices.h"
#include "GdIdAdministration.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdReadReplacements.h"
#include "GdTarget.h"
#include "GdTriggerManager.h"

namespace {
constexpr int32_t kAspectAttackable = CGdAspect::TYPE_ATTACKABLE;
constexpr int32_t kAbilityUnattackable = 95;
constexpr uint32_t kSpellUnattackable = 85;
constexpr uint32_t kSpellInvisible = 449;

// The save game keeps counts in 16 bits: more items than that cannot be written faithfully.
uint16_t Count16(size_t count, const char* what) {
    constexpr size_t kMax = std::numeric_limits<uint16_t>::max();
    if (count <= kMax) return uint16_t(count);
    AssertFailedMsg(".\\GdEntity.cpp", 0, "CGdEntity::Save", "%u %s do not fit the record", unsigned(count),
                    what);
    // If the assert returns, the count is capped: 65540 abilities give 65535. The save-game part
    // of Save loops up to the returned number, so the count and the items written still agree.
    return uint16_t(kMax);
}

// How a reader's report names the entity's record.
std::string RecordOf(const CGdEntityRef& ref) {
    return "ID: " + std::to_string(ref.ID) + " / Category: " + std::to_string(ref.Category);
}

// An entity may be destroyed while no trigger manager exists; the check keeps this from asking for
// one then.
void RemoveEntityEvents(CGdTriggerBase* trigger) {
    if (CGdTriggerManager::HasInstance()) CGdTriggerManager::GetInstance().TriggerRemoveAll(trigger);
}
}  // namespace

CGdEntity::CGdEntity(uint32_t category, uint32_t subCategory)
    : CGdTriggerBase(TRIGGER_ENTITY),
      m_Ref(category, subCategory, CGdIdAdministration::GetInstance().GetNewID()) {}

// The id starts as 0 and is filled in by the record readers: a new one for maps, the saved one for
// save games.
CGdEntity::CGdEntity(uint32_t category, uint32_t subCategory, CBaseStreamInput& in, int mode,
                     CGdListenerLoadSaveLoad* links)
    : CGdTriggerBase(TRIGGER_ENTITY), m_Ref(category, subCategory, 0) {
    try {
        if (mode == 1) {
            ReadMapRecord(in, links);
        } else {
            ReadSaveGameRecord(in, mode, links);
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so parts already
        // attached have to be deleted here. Within the body the member lists still exist, which
        // the parts need in order to unregister themselves.
        ReleaseParts();
        throw;
    }
}

void CGdEntity::ReadMapRecord(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links) {
    uint8_t version = 0;
    in >> version;
    uint32_t aspects = 0;
    // Version 2 stores the aspect count in 16 bits, version 1 in 32 bits. Both end up in the same
    // variable, and the aspects that follow are read alike.
    if (version == 2) {
        uint16_t count = 0;
        in >> count;
        aspects = count;
    } else if (version == 1) {
        in >> aspects;
    } else {
        throw std::runtime_error("CGdEntity::CGdEntity: mapfile: wrong file version! (Version: " +
                                 std::to_string(version) + ")\n");
    }
    // Maps carry no ids, so a new one is drawn. This has to come before the aspects are read,
    // because each one copies the owner's reference when it is constructed and would otherwise
    // keep id 0.
    m_Ref.ID = CGdIdAdministration::GetInstance().GetNewID();
    // An older record counts in 32 bits; what the current one cannot list would not be read back.
    if (aspects > kMaxMapAspects) throw std::runtime_error(MapAspectCountError(aspects));
    // The result can be dropped: a built aspect has already registered itself with this entity,
    // and null stands for a type that the factory merely noted or kept.
    for (uint32_t i = 0; i < aspects; ++i) IGdAspectFactory::Get().CreateFromStream(*this, in, 1, links);
}

// The steps follow the order in which Save writes them: id, abilities, spell links, events,
// listener links, aspects. The record has no section marks, so a step moved here must move in Save
// too.
void CGdEntity::ReadSaveGameRecord(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links) {
    uint8_t version = 0;
    in >> version;
    if (version != kRecordVersion) {
        throw std::runtime_error("CGdEntity::CGdEntity: savegame: wrong file version! (Version: " +
                                 std::to_string(version) + ")\n");
    }
    in >> m_Ref.ID;
    uint16_t abilities = 0;
    in >> abilities;
    for (uint16_t i = 0; i < abilities; ++i)
        IGdAbilityFactory::Get().CreateFromStream(*this, in, mode, links);
    uint16_t spellLinks = 0;
    in >> spellLinks;
    // A link takes three 4-byte values, so 3 links need 36 bytes. Checking first means that a
    // damaged count cannot make the reserve below allocate for links the stream does not hold.
    BaseRequireBytes(in, spellLinks, 12);
    m_SpellLinks.reserve(spellLinks);
    for (uint16_t i = 0; i < spellLinks; ++i) {
        SSpellLink link;
        in >> link.spellId >> link.orderValue >> link.spellType;
        // Links are appended as saved and not sorted again, so they keep the order they had when
        // written.
        m_SpellLinks.push_back(link);
    }
    // Only spells and projectiles run every step.
    CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
    if (m_Ref.Category == CATEGORY_SPELL || m_Ref.Category == CATEGORY_PROJECTILE) {
        clock.TriggerLoad(this, in);
    } else {
        CGdReadReplacements replaced;
        clock.TriggerLoad(this, in, replaced);
        replaced.Report(".\\GdEntity.cpp", __LINE__, "CGdEntity::CGdEntity", "impossible event",
                        RecordOf(m_Ref));
    }
    // Matches the SaveLinks call in Save, which is likewise skipped when links is null.
    if (links) links->LoadSourceInfo(&m_Listeners, "CGdEntity::Constructor");
    uint16_t aspects = 0;
    in >> aspects;
    for (uint16_t i = 0; i < aspects; ++i) IGdAspectFactory::Get().CreateFromStream(*this, in, mode, links);
}

// Each delete must shorten its list, as the aspect destructor does through UnregisterAspect. A
// part that stayed in the list would be deleted a second time. Taking the front each time avoids
// holding an iterator across that change.
void CGdEntity::ReleaseParts() {
    RemoveEntityEvents(this);
    while (!m_Aspects.empty()) delete m_Aspects.front();
    while (!m_Abilities.empty()) delete m_Abilities.front();
}

CGdEntity::~CGdEntity() {
    // Listeners are told first, while abilities, aspects and spell links are still in place for
    // them to look at.
    m_Listeners.Notify([this](CGdEntityListener& listener) { listener.OnEntityDestroyed(this); });
    ReleaseParts();
    CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    // The derived parts are gone already: a spell that ends now (and may kill its caster's pet, say)
    // must not find this entity by its id and walk what is left of it.
    administration.RemoveEntity(this);
    while (!m_SpellLinks.empty()) {
        // A copy, because End may change m_SpellLinks and leave a reference into it dangling.
        const SSpellLink first = m_SpellLinks.front();
        const size_t before = m_SpellLinks.size();
        if (CGdEntity* spell = administration.GetEntity(first.spellId)) IGdSpellEntities::Get().End(*spell);
        // A spell that is gone, or whose End left its link in place, must not keep this loop going.
        if (!m_SpellLinks.empty() && m_SpellLinks.size() >= before && m_SpellLinks.front() == first) {
            m_SpellLinks.erase(m_SpellLinks.begin());
        }
    }
}

// --- abilities ---

void CGdEntity::RegisterAbility(CGdAbilityBase* ability) {
    m_Abilities.push_back(ability);
}

// An ability that is not in the list is ignored, so a second call does nothing.
void CGdEntity::UnregisterAbility(CGdAbilityBase* ability) {
    auto it = std::find(m_Abilities.begin(), m_Abilities.end(), ability);
    if (it != m_Abilities.end()) m_Abilities.erase(it);
}

bool CGdEntity::HasAbility(int32_t type) const {
    return GetAbility(type) != nullptr;
}

// With several abilities of one type, the one registered first is returned.
CGdAbilityBase* CGdEntity::GetAbility(int32_t type) const {
    for (CGdAbilityBase* ability : m_Abilities) {
        if (ability->GetType() == type) return ability;
    }
    return nullptr;
}

// Deletes at most one ability, the first of the type. Without one this deletes null, which does
// nothing.
void CGdEntity::DeleteAbility(int32_t type) {
    delete GetAbility(type);
}

// --- aspects ---

void CGdEntity::RegisterAspect(CGdAspect* aspect) {
    // Listeners hear of the combat aspect before it is in the list, so looking it up from
    // OnCombatAspectAdded does not find the new one yet.
    if (aspect->GetType() == CGdAspect::TYPE_COMBAT) {
        m_Listeners.Notify([this](CGdEntityListener& listener) { listener.OnCombatAspectAdded(this); });
    }
    m_Aspects.push_back(aspect);
    // Both or neither: an aspect whose constructor throws here is not there to take itself out.
    try {
        m_AspectIndex.emplace(aspect->GetType(), aspect);
    } catch (...) {
        m_Aspects.pop_back();
        throw;
    }
}

void CGdEntity::UnregisterAspect(CGdAspect* aspect) {
    auto it = std::find(m_Aspects.begin(), m_Aspects.end(), aspect);
    if (it != m_Aspects.end()) m_Aspects.erase(it);
    // Searches by pointer rather than by type, so that an index entry belonging to another aspect
    // of the same type is left alone.
    for (auto entry = m_AspectIndex.begin(); entry != m_AspectIndex.end(); ++entry) {
        if (entry->second == aspect) {
            m_AspectIndex.erase(entry);
            break;
        }
    }
}

// The number of aspects read so far is the place the collision aspect had in the record, and the
// step marks when it was read. AdoptLoadedCollision uses both.
void CGdEntity::KeepLoadedCollision(std::vector<std::pair<uint32_t, uint8_t>> events) {
    m_LoadedCollision = SLoadedCollision{m_Aspects.size(), CGdTriggerManager::GetInstance().GetStep(),
                                         std::move(events)};
}

void CGdEntity::KeepMapOwnAspectTypesAsRead(bool keep) {
    m_KeepMapOwnAspectTypesRead = keep;
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    if (!keep) std::vector<int32_t>().swap(m_MapOwnAspectTypesRead);
}

bool CGdEntity::AdoptLoadedCollision(CGdAspect& aspect) {
    if (!m_LoadedCollision) return false;
    // The kept data is taken out before any check, so it serves one call at most: a later call
    // returns false, and so does one made after the clock has moved on from the step of the load.
    const SLoadedCollision kept = std::move(*m_LoadedCollision);
    m_LoadedCollision.reset();
    CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
    if (kept.step != clock.GetStep()) return false;
    auto it = std::find(m_Aspects.begin(), m_Aspects.end(), &aspect);
    if (it != m_Aspects.end()) {
        m_Aspects.erase(it);
        // The aspect registered itself at the end and is moved to its recorded place. With kept
        // index 2 and the list A, B, D, X, removing X and inserting it at 2 gives A, B, X, D. The
        // min places it at the end when fewer aspects are left than the index says.
        m_Aspects.insert(m_Aspects.begin() + std::ptrdiff_t(std::min(kept.index, m_Aspects.size())), &aspect);
    }
    // The collision aspects never run every step.
    CGdReadReplacements replaced;
    clock.TriggerAddLoaded(&aspect, kept.events, replaced);
    replaced.Report(".\\GdEntity.cpp", __LINE__, "CGdEntity::AdoptLoadedCollision", "impossible event",
                    RecordOf(m_Ref) + " / Aspect: " + std::to_string(aspect.GetType()));
    return true;
}

bool CGdEntity::HasCombatOverrideSpell() const {
    const CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    for (const SSpellLink& link : m_SpellLinks) {
        const CGdEntity* spell = administration.GetEntity(link.spellId);
        // A link may name a spell that no longer exists; such links are passed over.
        if (spell && IGdSpellEntities::Get().IsCombatOverride(*spell)) return true;
    }
    return false;
}

CGdAspect* CGdEntity::GetAspect(int32_t type) const {
    auto it = m_AspectIndex.find(type);
    return it == m_AspectIndex.end() ? nullptr : it->second;
}

// The aspect's destructor takes it out of the list and the index, so neither is touched here.
void CGdEntity::RemoveAspect(int32_t type) {
    delete GetAspect(type);
}

// --- spell links ---

void CGdEntity::AddSpellLink(uint32_t spellId, uint32_t spellType) {
    const IGdResMain& database = IGdResMain::Get();
    const uint32_t order = database.SpellGetOrderValue(spellType);
    auto it = m_SpellLinks.begin();
    while (it != m_SpellLinks.end() && database.SpellGetOrderValue(it->spellType) < order) ++it;
    m_SpellLinks.insert(it, SSpellLink{spellId, order, spellType});
}

void CGdEntity::RemoveSpellLink(uint32_t spellId) {
    auto it = std::find_if(m_SpellLinks.begin(), m_SpellLinks.end(),
                           [spellId](const SSpellLink& link) { return link.spellId == spellId; });
    if (it != m_SpellLinks.end()) m_SpellLinks.erase(it);
}

bool CGdEntity::HasSpellLink(uint32_t spellType) const {
    return FindSpellLink(spellType) != 0;
}

// Returns the first live spell of the type in link order, or 0 for none. HasSpellLink relies on 0
// not being the id of a live spell.
uint32_t CGdEntity::FindSpellLink(uint32_t spellType) const {
    const CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    for (const SSpellLink& link : m_SpellLinks) {
        if (link.spellType == spellType && administration.Exists(link.spellId)) return link.spellId;
    }
    return 0;
}

bool CGdEntity::HasActiveSpellLink() const {
    const CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    for (const SSpellLink& link : m_SpellLinks) {
        const CGdEntity* spell = administration.GetEntity(link.spellId);
        if (spell && IGdSpellEntities::Get().IsActiveLink(*spell)) return true;
    }
    return false;
}

// Appends the ids without checking that the spells still exist, unlike FindSpellLink, so callers
// must expect ids that lead nowhere.
bool CGdEntity::CollectSpellLinks(uint32_t spellType, std::vector<uint32_t>& out) const {
    for (const SSpellLink& link : m_SpellLinks) {
        if (link.spellType == spellType) out.push_back(link.spellId);
    }
    return !out.empty();
}

void CGdEntity::EndSpellLinks(uint32_t spellType) {
    // Works on a copy because End may remove links from m_SpellLinks, which would invalidate the
    // loop's iterators. Each spell is looked up just before its turn, since ending one may have
    // destroyed another.
    const std::vector<SSpellLink> copy = m_SpellLinks;
    for (const SSpellLink& link : copy) {
        if (link.spellType != spellType) continue;
        if (CGdEntity* spell = CGdIdAdministration::GetInstance().GetEntity(link.spellId)) {
            IGdSpellEntities::Get().End(*spell);
        }
    }
}

// Links to spells that are already gone stay in the list; the destructor, in contrast, erases
// those as well.
void CGdEntity::EndAllSpellLinks() {
    const std::vector<SSpellLink> copy = m_SpellLinks;
    for (const SSpellLink& link : copy) {
        if (CGdEntity* spell = CGdIdAdministration::GetInstance().GetEntity(link.spellId)) {
            IGdSpellEntities::Get().End(*spell);
        }
    }
}

// --- listeners ---

void CGdEntity::AddListener(CGdEntityListener* listener, const char* description) {
    m_Listeners.Add(listener, description);
}

void CGdEntity::RemoveListener(CGdEntityListener* listener) {
    m_Listeners.Remove(listener);
}

// --- queries ---

bool CGdEntity::PassesAttackChecks(bool checkInvisibility) const {
    // The target must be alive and have the attackable aspect, and the listed ability and spell
    // each rule it out. The invisibility spell counts only if the caller asks for it.
    return IsAlive() && HasAspect(kAspectAttackable) && !HasAbility(kAbilityUnattackable) &&
           !HasSpellLink(kSpellUnattackable) && !(checkInvisibility && HasSpellLink(kSpellInvisible));
}

bool CGdEntity::IsAttackableBy(const CGdEntity* attacker) const {
    // Without an attacker there is no team to judge by, so the stricter check applies and an
    // invisible target fails.
    if (!attacker) return PassesAttackChecks(true);
    if (attacker->GetCategory() == 0 || attacker->GetID() == 0 || GetCategory() == 0 || GetID() == 0) {
        return false;
    }
    // An attacker that is not a figure skips PassesAttackChecks altogether; valid references on
    // both sides are enough.
    if (attacker->GetCategory() != CATEGORY_FIGURE) return true;
    const uint8_t team = attacker->GetTeam();
    // Teams 2 and 3 see invisible targets.
    return PassesAttackChecks(team != 2 && team != 3);
}

bool CGdEntity::IsImmuneTo(uint32_t mode, const std::vector<SEffect>& effects) const {
    // Decided before the effects are looked at, so in mode 2 ability 86 gives immunity even with
    // an empty list.
    if (mode == 2 && HasAbility(86)) return true;
    // A single matching effect makes the whole call true. With kinds 3 and 7 and ability 82, kind
    // 3 matches no case and kind 7 returns true.
    for (const SEffect& effect : effects) {
        switch (effect.kind) {
            case 2:
                if (HasAbility(85) || HasAbility(442)) return true;
                break;
            case 4:
                if (HasAbility(83)) return true;
                break;
            case 5:
                if (HasAbility(84)) return true;
                break;
            case 7:
                if (HasAbility(82)) return true;
                break;
            default:
                break;
        }
    }
    return false;
}

// --- records ---

void CGdEntity::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    // Category and sub-category lead the record but are not read back by the constructor: it takes
    // them as arguments, so the caller must have read them before.
    out << m_Ref.Category << m_Ref.SubCategory << kRecordVersion;
    if (mode == 1) {
        const std::vector<const CGdAspect*> carried = GetMapCarriedAspects();
        const std::vector<int32_t> own = GetMapOwnAspectTypesToSave();
        // One count covers both lists. With aspects of types 1, 8 and 5, type 1 is carried and 8
        // and 5 are written as bare types, so the count is 3.
        out << Count16(carried.size() + own.size(), "aspects");
        for (const CGdAspect* aspect : carried) aspect->Save(out, 1, links);
        for (int32_t type : own) out << uint16_t(type);
        return;
    }
    // Only save games store the id, since spell links and other references name entities by it.
    out << m_Ref.ID;
    const uint16_t abilities = Count16(m_Abilities.size(), "abilities");
    out << abilities;
    for (uint16_t i = 0; i < abilities; ++i) m_Abilities[i]->Save(out, mode, links);
    const uint16_t spellLinks = Count16(m_SpellLinks.size(), "spell links");
    out << spellLinks;
    for (uint16_t i = 0; i < spellLinks; ++i) {
        const SSpellLink& link = m_SpellLinks[i];
        out << link.spellId << link.orderValue << link.spellType;
    }
    // TriggerSave takes a non-const pointer, hence the cast in this const method.
    CGdTriggerManager::GetInstance().TriggerSave(const_cast<CGdEntity*>(this), out);
    if (links) m_Listeners.SaveLinks(*links, "CGdEntity::Save");
    const uint16_t aspects = Count16(m_Aspects.size(), "aspects");
    out << aspects;
    for (uint16_t i = 0; i < aspects; ++i) m_Aspects[i]->Save(out, mode, links);
}

// A load reads the carried aspects before the owner makes its own: aspects added to an entity after it was
// made would otherwise come back in another place.
std::vector<const CGdAspect*> CGdEntity::GetMapCarriedAspects() const {
    std::vector<const CGdAspect*> carried;
    for (const CGdAspect* aspect : m_Aspects) {
        if (CGdAspectFactory::IsMapType(aspect->GetType())) carried.push_back(aspect);
    }
    return carried;
}

std::vector<int32_t> CGdEntity::GetMapOwnAspectTypesToSave() const {
    // Either the types as noted from the map that was read, or those of the aspects present now.
    return m_KeepMapOwnAspectTypesRead ? m_MapOwnAspectTypesRead : GetMapOwnAspectTypes();
}

// Adds up the same two lists that Save writes in mode 1, so the result is the full number of
// aspects before Count16 limits it.
size_t CGdEntity::GetMapAspectCount() const {
    return GetMapCarriedAspects().size() + GetMapOwnAspectTypesToSave().size();
}

std::string CGdEntity::MapAspectCountError(size_t count) const {
    return "CGdEntity::CGdEntity: mapfile: " + std::to_string(count) +
           " aspects do not fit the record! (ID: " + std::to_string(m_Ref.ID) +
           " / Category: " + std::to_string(m_Ref.Category) + ")\n";
}

// The counterpart of GetMapCarriedAspects: each aspect falls into exactly one of the two lists,
// and both keep the order of m_Aspects.
std::vector<int32_t> CGdEntity::GetMapOwnAspectTypes() const {
    std::vector<int32_t> types;
    for (const CGdAspect* aspect : m_Aspects) {
        if (!CGdAspectFactory::IsMapType(aspect->GetType())) types.push_back(aspect->GetType());
    }
    return types;
}

// Each list is preceded by its size, and its items are added in list order, so two entities with
// the same parts in a different order generally give different sums. The entity's own events and
// its listeners are not added here.
void CGdEntity::Crc(CBaseStreamOutput& checksum) const {
    m_Ref.Save(checksum);
    checksum << uint32_t(m_Abilities.size());
    for (const CGdAbilityBase* ability : m_Abilities) ability->Crc(checksum);
    checksum << uint32_t(m_Aspects.size());
    for (const CGdAspect* aspect : m_Aspects) aspect->Crc(checksum);
    checksum << uint32_t(m_SpellLinks.size());
    for (const SSpellLink& link : m_SpellLinks) checksum << link.spellId << link.orderValue << link.spellType;
}

void CGdEntity::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    // The qualified call leaves out whatever a derived class adds, so the printed sum covers the
    // common entity part alone.
    CGdEntity::Crc(crc);
    out << "# Entity #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    out << "ID: " << m_Ref.ID << "\n";
    out << "Category/SubCategory: " << m_Ref.Category << ", " << m_Ref.SubCategory << "\n";
    out << "vAbility size: " << unsigned(m_Abilities.size()) << "\n";
    for (const CGdAbilityBase* ability : m_Abilities) ability->DebugDump(out);
    out << "vAspect size: " << unsigned(m_Aspects.size()) << "\n";
    for (const CGdAspect* aspect : m_Aspects) aspect->DebugDump(out);
    out << "vSpell size: " << unsigned(m_SpellLinks.size()) << "\n";
    for (size_t i = 0; i < m_SpellLinks.size(); ++i) {
        const SSpellLink& link = m_SpellLinks[i];
        out << "vSpell[" << unsigned(i) << "]: " << link.spellId << "/" << link.orderValue << "/"
            << link.spellType << "\n";
    }
    out << "# \\Entity #\n";
}
