#pragma once

#include <cstdint>
#include <span>

class CBaseStreamInput;

// The object a loader table builds for `typeId` from `in`: the first entry of the id reads it; null when no
// entry has the id. Shared by the action and condition tables.
template <class Loader>
auto ScriptLoadByTypeId(std::span<const Loader> loaders, std::uint32_t typeId, CBaseStreamInput& in)
    -> decltype(loaders.front().load(in)) {
    for (const Loader& loader : loaders) {
        if (loader.typeId == typeId) return loader.load(in);
    }
    return nullptr;
}
