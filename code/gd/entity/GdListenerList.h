#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "BaseRegistration.h"
#include "GdListenerInterface.h"
#include "GdListenerSink.h"

class CGdListenerLoadSaveSave;

// What the save-game link resolver needs of any listener list: re-attaching a listener after a load.
class CGdListenerListBase {
public:
    CGdListenerListBase() = default;
    // A copy holds the same listeners, so it is recorded for the same loaded links as the original.
    CGdListenerListBase(const CGdListenerListBase& other);
    CGdListenerListBase& operator=(const CGdListenerListBase& other);
    virtual ~CGdListenerListBase() {
        if (m_HasLoadedLinks) ForgetLoadedLinks();
    }
    // The interface of the listeners the list holds; a listener is attached only when it fits it.
    virtual const SGdListenerInterface& GetInterface() const = 0;
    // Appends (listener, description) and records the link (GdListenerSink.h). `listener` is the very pointer
    // the list held when it was saved: the listener-interface pointer (see CGdListenerList), of an interface
    // that fits GetInterface.
    virtual void Attach(void* listener, const char* description) = 0;

protected:
    // `listener` is the list's own pointer to `sink`, a live listener just attached.
    void RecordLoadedLink(CGdListenerSink& sink, void* listener);

private:
    friend class CGdListenerSink;
    // Removes every entry holding `listener` (the pointer RecordLoadedLink was given); compares only.
    virtual void DropLoaded(const void* listener) = 0;
    void ForgetLoadedLinks();

    bool m_HasLoadedLinks = false;  // only such lists look themselves up on destruction
};

// The listeners of one interface T, as (listener, description) pairs in registration order. The
// description names the listener (its class or constructor); the list keeps the pointer and never reads
// it. Listeners are not owned.
//
// Lists hold T pointers, and the save-game link records compare and restore those raw addresses: a
// listener that announces itself as a link sink passes the same T pointer its lists hold, and listener
// interfaces of one family derive from each other by single, non-virtual inheritance, so that the
// address is the same at every level (CGdEntityListener, CGdEntityPositionedListener, ...).
template <class T>
class CGdListenerList : public CGdListenerListBase {
public:
    struct SEntry {
        T* listener = nullptr;
        const char* description = nullptr;
    };

    const SGdListenerInterface& GetInterface() const override { return GdListenerInterfaceOf<T>(); }
    void Attach(void* listener, const char* description) override {
        static_assert(std::is_base_of_v<CGdListenerSink, T>, "a listener interface derives from CGdListenerSink");
        T* const attached = static_cast<T*>(listener);
        Add(attached, description);
        RecordLoadedLink(*static_cast<CGdListenerSink*>(attached), attached);
    }
    void Add(T* listener, const char* description) {
        m_Entries.push_back({listener, description});
        BaseNoteRegistration(description);
    }
    // Removes the first entry holding `listener`; false when there is none.
    bool Remove(const T* listener) {
        for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it) {
            if (it->listener == listener) {
                m_Entries.erase(it);
                ++m_Removals;
                return true;
            }
        }
        return false;
    }
    bool Has(const T* listener) const {
        for (const SEntry& entry : m_Entries) {
            if (entry.listener == listener) return true;
        }
        return false;
    }
    size_t Size() const { return m_Entries.size(); }
    bool IsEmpty() const { return m_Entries.empty(); }
    const std::vector<SEntry>& GetEntries() const { return m_Entries; }

    // Calls `call(listener)` on every listener of a copy of the list taken before the first call, in
    // registration order: listeners added meanwhile are not called, and a listener may remove itself or
    // others while it is told. One removed meanwhile is not called any more: a listener that takes another
    // out often deletes it too (a visual deleting the effects hung under it).
    template <class F>
    void Notify(F&& call) const {
        const std::vector<SEntry> copy = m_Entries;
        const std::uint32_t removals = m_Removals;
        for (const SEntry& entry : copy) {
            if (m_Removals != removals && !Has(entry.listener)) continue;
            call(*entry.listener);
        }
    }

    // Save games: announces the list as a link source and records one link per entry, all under `label`.
    void SaveLinks(CGdListenerLoadSaveSave& links, const char* label) const;

private:
    void DropLoaded(const void* listener) override {
        const std::size_t before = m_Entries.size();
        std::erase_if(m_Entries, [&](const SEntry& entry) { return entry.listener == static_cast<const T*>(listener); });
        if (m_Entries.size() != before) ++m_Removals;
    }

    std::vector<SEntry> m_Entries;
    std::uint32_t m_Removals = 0;  // tells a running notification that its copy may hold removed entries
};

#include "GdListenerLoadSaveSave.h"

template <class T>
void CGdListenerList<T>::SaveLinks(CGdListenerLoadSaveSave& links, const char* label) const {
    links.SaveSourceInfo(this, label);
    for (const SEntry& entry : m_Entries) links.SaveLinkInfo(this, entry.listener, label);
}
