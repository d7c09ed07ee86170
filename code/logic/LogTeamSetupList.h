#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LogTeamSetup.h"

class CCnkFileInput;
class CCnkFileOutput;

// The team setups of a map, in order; chunk 9000 of map files and save games. Indices are bytes: at most
// 256 setups are addressable. Owned by the logic type; single-threaded.
class CLogTeamSetupList {
public:
    static constexpr uint16_t kChunk = 9000;
    static constexpr uint16_t kChunkVersion = 3;

    CLogTeamSetupList() = default;
    // Chunk 9000 version 3; empty when the file has none. Throws the setup records' errors (unknown record
    // versions included), the chunk reader's and the stream's.
    explicit CLogTeamSetupList(CCnkFileInput& reader);

    // Precondition: index < GetCount().
    CLogTeamSetup& GetSetup(uint8_t index) { return m_Setups[index]; }
    uint32_t GetCount() const { return uint32_t(m_Setups.size()); }
    // The setup of that exact name; otherwise the first one; null for an empty list.
    CLogTeamSetup* FindSetup(const std::string& name);
    void AddSetup(const CLogTeamSetup& setup) { m_Setups.push_back(setup); }
    // The first setup of that name; nothing when there is none.
    void RemoveSetup(const std::string& name);

    // Chunk 9000; the payload is left out when the writer is in its error state.
    void Save(CCnkFileOutput& writer) const;

private:
    std::vector<CLogTeamSetup> m_Setups;
};
