/*
 * Keeps a two-way table of the links that a load attached, so that whichever end goes first can be
 * cleared from the other. RecordLoadedLink fills it, copying a list extends it, a dying sink
 * leaves its lists through DetachLoaded, and ForgetLoadedLinks removes a list's records. Both maps
 * must change together under the one mutex, or a later call could follow a pointer to a destroyed
 * object.
 */
#include "GdListenerSink.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "GdListenerList.h"

namespace {
// The links loads attached, from both ends. Pairs stay after a run-time Remove: the sink's destruction then
// finds nothing to take out, which costs nothing.
struct SLoadedLinks {
    struct SLink {
        CGdListenerListBase* list;
        const void* listener;  // the list's own pointer to the sink
        bool operator==(const SLink&) const = default;
    };
    std::mutex mutex;
    std::map<const CGdListenerSink*, std::vector<SLink>> bySink;
    std::map<const CGdListenerListBase*, std::vector<const CGdListenerSink*>> byList;

    void Record(const CGdListenerSink* sink, CGdListenerListBase* list, const void* listener) {
        std::vector<SLink>& links = bySink[sink];
        // One record is enough for a listener attached twice, because dropping it takes out every
        // entry in the list.
        if (std::find(links.begin(), links.end(), SLink{list, listener}) != links.end()) return;
        links.push_back({list, listener});
        byList[list].push_back(sink);
    }
};

// Never destroyed: lists and sinks of static lifetime may outlive any static of this file.
SLoadedLinks& LoadedLinks() {
    static SLoadedLinks* links = new SLoadedLinks;
    return *links;
}
}  // namespace

void CGdListenerSink::DetachLoaded() {
    SLoadedLinks& links = LoadedLinks();
    const std::lock_guard<std::mutex> lock(links.mutex);
    const auto found = links.bySink.find(this);
    if (found == links.bySink.end()) return;
    for (const SLoadedLinks::SLink& link : found->second) {
        // Called with the mutex held, which is not recursive: DropLoaded must not come back to
        // this table.
        link.list->DropLoaded(link.listener);
        const auto sinks = links.byList.find(link.list);
        // A sink recorded under two listener pointers for one list has two links, but the first
        // pass already erased all its entries in byList.
        if (sinks == links.byList.end()) continue;
        std::erase(sinks->second, this);
        if (sinks->second.empty()) links.byList.erase(sinks);
    }
    links.bySink.erase(found);
}

CGdListenerListBase::CGdListenerListBase(const CGdListenerListBase& other) {
    *this = other;
}

CGdListenerListBase& CGdListenerListBase::operator=(const CGdListenerListBase& other) {
    if (!other.m_HasLoadedLinks || &other == this) return *this;
    SLoadedLinks& links = LoadedLinks();
    const std::lock_guard<std::mutex> lock(links.mutex);
    const auto sinks = links.byList.find(&other);
    if (sinks == links.byList.end()) return *this;
    const std::vector<const CGdListenerSink*> copied = sinks->second;
    for (const CGdListenerSink* sink : copied) {
        // Copied because Record appends to this very vector, which could move its elements during
        // the loop.
        const std::vector<SLoadedLinks::SLink> held = links.bySink[sink];
        for (const SLoadedLinks::SLink& link : held)
            if (link.list == &other) links.Record(sink, this, link.listener);
    }
    m_HasLoadedLinks = true;
    return *this;
}

void CGdListenerListBase::RecordLoadedLink(CGdListenerSink& sink, void* listener) {
    SLoadedLinks& links = LoadedLinks();
    const std::lock_guard<std::mutex> lock(links.mutex);
    links.Record(&sink, this, listener);
    // Without this flag the sink's destructor would skip DetachLoaded and leave its records
    // behind.
    sink.m_AttachedByLoad = true;
    m_HasLoadedLinks = true;
}

void CGdListenerListBase::ForgetLoadedLinks() {
    SLoadedLinks& links = LoadedLinks();
    const std::lock_guard<std::mutex> lock(links.mutex);
    const auto sinks = links.byList.find(this);
    if (sinks == links.byList.end()) return;
    // The sinks keep their m_AttachedByLoad flag; once a sink has no records left, its
    // DetachLoaded returns early.
    for (const CGdListenerSink* sink : sinks->second) {
        const auto held = links.bySink.find(sink);
        if (held == links.bySink.end()) continue;
        std::erase_if(held->second, [&](const SLoadedLinks::SLink& link) { return link.list == this; });
        if (held->second.empty()) links.bySink.erase(held);
    }
    links.byList.erase(sinks);
}
