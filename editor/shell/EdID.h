#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "BaseSingleton.h"
#include "GdEntityRef.h"

// Told when an editor id is withdrawn (the entity selection, the entity undo entries).
class CEdIDListener {
public:
    virtual ~CEdIDListener() = default;
    virtual void OnIDRemoved(uint32_t id) { (void)id; }
};

// The editor's stable entity ids. An entity that the editor deletes and creates again (undo, redo, a type
// change, a rebuilt water area) comes back under a new game id; its editor id stays, pointed at the new
// reference with Set. Ids start at 1 and are never handed out twice in a run (nothing resets the counter when
// maps change); 0 means no entity. Stale entries stay: a reference that leads nowhere is a vanished entity.
// One instance through GetInstance, destroyed by CBaseSingleton::DestroyAll. GUI thread only.
class CEdID : public TBaseSingleton<CEdID> {
public:
    CEdID() = default;
    ~CEdID() override = default;

    // The id of an entry holding an equal reference, or a new id bound to the reference.
    uint32_t Register(const CGdEntityRef& ref);
    // The lowest id whose reference equals `ref`; 0 when there is none.
    uint32_t FindEntity(const CGdEntityRef& ref) const;
    // The stored reference, valid until the entry is removed; null for an unknown id.
    const CGdEntityRef* Find(uint32_t id) const;
    // Binds the id to the reference (creating or overwriting the entry); the counter and listeners are left.
    void Set(uint32_t id, const CGdEntityRef& ref);
    // Erases a known id, then tells every listener (in registration order, over a copy of the list, so a
    // listener may add or remove listeners meanwhile; one removed before its turn is not told). An unknown id
    // changes nothing and tells nobody.
    void Remove(uint32_t id);

    // The list does not own its listeners; a listener removes itself before it dies. `name` is a static text.
    void AddListener(CEdIDListener* listener, const char* name);
    // Removes the first registration of the listener; nothing when there is none.
    void RemoveListener(CEdIDListener* listener);

    // The last id handed out.
    uint32_t GetLastID() const { return m_Counter; }

private:
    struct SRefHash {
        size_t operator()(const CGdEntityRef& r) const {
            return std::hash<uint64_t>()((uint64_t(r.Category) << 48) ^ (uint64_t(r.SubCategory) << 32) ^ r.ID);
        }
    };
    struct SRefEqual {
        bool operator()(const CGdEntityRef& a, const CGdEntityRef& b) const {
            return std::tie(a.Category, a.SubCategory, a.ID) == std::tie(b.Category, b.SubCategory, b.ID);
        }
    };
    void Unindex(uint32_t id, const CGdEntityRef& ref);

    // Hashed: a selection of thousands looks every entity up several times per move step. Neither is walked
    // in order (the lowest id of a reference comes from its ordered set).
    std::unordered_map<uint32_t, CGdEntityRef> m_IDs;
    // The ids of each reference, so look-ups by reference stay cheap in maps with thousands of entities.
    std::unordered_map<CGdEntityRef, std::set<uint32_t>, SRefHash, SRefEqual> m_ByRef;
    uint32_t m_Counter = 0;
    std::vector<std::pair<CEdIDListener*, const char*>> m_Listeners;
};
