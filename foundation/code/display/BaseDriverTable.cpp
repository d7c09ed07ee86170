/*
 * Keeps a process-wide list of driver tables, which a table joins in its constructor and leaves in
 * its destructor, and supplies the base table whose copy routine BaseDriverCopy calls.
 */
#include "BaseDriverTable.h"

#include <algorithm>
#include <cstring>

namespace {

// Built on first use, so a table constructed during static initialisation finds the list ready.
std::vector<IBaseDriverTable*>& Registry() {
    static std::vector<IBaseDriverTable*> tables;
    return tables;
}

void CopyBlocks(void* dest, const void* source, std::uint32_t byteCount) {
    auto* d = static_cast<std::uint8_t*>(dest);
    const auto* s = static_cast<const std::uint8_t*>(source);
    // 40 bytes make two blocks of 16 and then 8 single bytes; a count of 0 touches nothing.
    std::uint32_t blocks = byteCount / 16;
    for (; blocks > 0; --blocks, d += 16, s += 16) std::memcpy(d, s, 16);
    for (std::uint32_t rest = byteCount % 16; rest > 0; --rest) *d++ = *s++;
}

const SBaseDriverTable kBaseVariants[3] = {{CopyBlocks}, {CopyBlocks}, {CopyBlocks}};

}  // namespace

IBaseDriverTable::IBaseDriverTable() { Registry().push_back(this); }

IBaseDriverTable::~IBaseDriverTable() {
    std::vector<IBaseDriverTable*>& tables = Registry();
    tables.erase(std::remove(tables.begin(), tables.end(), this), tables.end());
}

const std::vector<IBaseDriverTable*>& BaseDriverTables() { return Registry(); }

const CDriverTableTemplate<SBaseDriverTable>& BaseDriverTable() {
    static const CDriverTableTemplate<SBaseDriverTable> table(kBaseVariants);
    return table;
}
