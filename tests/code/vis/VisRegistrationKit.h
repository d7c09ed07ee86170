#pragma once

// What the registries a visual may enter hold, for the walk over the registrations its constructor makes
// (TestExpectEveryRegistrationTakenBack in TestRegistrationFaults.h).

#include <vector>

#include "Config.h"
#include "GdEntity.h"
#include "SceDAQ.h"
#include "TestRegistrationFaults.h"

// What registries hold, in their own order: listener pointers, tree nodes, counts.
using VisRegistryEntries = std::vector<const void*>;

// An entity's listeners: every listener of every level is in its entity-level list too.
inline void VisAddEntries(VisRegistryEntries& out, const CGdEntity& entity) {
    for (const auto& entry : entity.GetListeners().GetEntries()) out.push_back(entry.listener);
}
// Every node of the scene's spatial tree, all three lists.
inline void VisAddEntries(VisRegistryEntries& out, const CSceDAQ& tree) {
    std::vector<CDrwNode*> nodes;
    tree.CollectSubtree(CSceDAQNodeData(), 7, nodes);
    out.insert(out.end(), nodes.begin(), nodes.end());
}
// The configuration's listeners, by count (the configuration hands out no pointers).
inline void VisAddEntries(VisRegistryEntries& out, const CConfig& config) {
    out.push_back(reinterpret_cast<const void*>(config.GetListenerCount()));
}

// What an entity's visual enters: the entity's listener lists and the scene's tree.
inline auto VisEntityAndTree(const CGdEntity& entity, const CSceDAQ& tree) {
    return [&entity, &tree] {
        VisRegistryEntries entries;
        VisAddEntries(entries, entity);
        VisAddEntries(entries, tree);
        return entries;
    };
}
