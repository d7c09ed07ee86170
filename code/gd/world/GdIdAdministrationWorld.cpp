// The id administration's hold on the world entity.
#include "GdIdAdministration.h"

#include <algorithm>
#include <cstdint>

#include "GdWorld.h"

namespace {
constexpr uint32_t kWorldChunkBufferSize = 0x500000;
constexpr uint32_t kWorldRecordSlack = 0x10000;  // the world's fields before its grids
}  // namespace

void CGdIdAdministration::SetWorld(CGdEntity* entity) {
    m_World = entity;
    m_WorldTyped = dynamic_cast<CGdWorld*>(entity);
}

uint32_t CGdIdAdministration::WorldChunkCapacity() const {
    uint32_t capacity = kWorldChunkBufferSize;
    if (m_WorldTyped) {
        // Room for the whole record at once: growing a buffer of megabytes copies it.
        const uint64_t needed = m_WorldTyped->GetSavedGridBytes() + kWorldRecordSlack;
        capacity = uint32_t(std::min<uint64_t>(std::max<uint64_t>(capacity, needed), UINT32_MAX));
    }
    return capacity;
}
