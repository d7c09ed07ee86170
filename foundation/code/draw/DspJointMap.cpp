/*
 * Loads counted lists of 16-bit indices in a single forward pass of the constructor, so its reads
 * must keep the stream's order.
 */
#include "DspJointMap.h"

#include <bit>

#include "BaseStream.h"

static_assert(std::endian::native == std::endian::little, "raw reads of little-endian data");

CDspJointMap::CDspJointMap(CBaseStreamInput& in) {
    uint32_t version = 0;
    in >> version;
    if (version != 1) return;
    uint32_t count = 0;
    in >> count;
    // every list holds at least its count
    BaseRequireBytes(in, count, 4);
    m_Lists.resize(count);
    for (std::vector<uint16_t>& list : m_Lists) {
        uint32_t n = 0;
        in >> n;
        BaseReadArray(in, n, list);
    }
}
