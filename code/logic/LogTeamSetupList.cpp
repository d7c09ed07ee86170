/*
 * Loads and saves a map's team setups as a count followed by the records back to back. Each record
 * is parsed by the CLogTeamSetup constructor and carries no length of its own, so one bad record
 * ends the whole load instead of being skipped. Errors gain the setup's position on the way out.
 */
#include "LogTeamSetupList.h"

#include <algorithm>
#include <string>

#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamException.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"

namespace {
// Version, name length, team count and the team manager's version byte at least.
constexpr uint32_t kMinSetupBytes = 7;
}  // namespace

CLogTeamSetupList::CLogTeamSetupList(CCnkFileInput& reader) {
    if (!reader.HasChunk(kChunk, 0, kChunkVersion)) return;
    CBaseMemoryStreamInput* in = reader.OpenChunk(kChunk, 0, kChunkVersion);
    try {
        if (in) {
            uint32_t count = 0;
            try {
                *in >> count;
                // The smallest setup takes 1 + 4 + 1 + 1 = 7 bytes, so a count of 1000 needs at
                // least 7000 more bytes; a damaged count is caught before the loop starts.
                BaseRequireBytes(*in, count, kMinSetupBytes);
            } catch (const std::exception& e) {
                BaseRethrowInRecord("CLogTeamSetupList::CLogTeamSetupList: setup count", e);
            }
            for (uint32_t i = 0; i < count; ++i) {
                try {
                    m_Setups.emplace_back(*in);
                } catch (const std::exception& e) {
                    // Positions in messages start at 1, so index 0 is reported as setup 1.
                    BaseRethrowInRecord(
                        "CLogTeamSetupList::CLogTeamSetupList: setup " + std::to_string(i + 1), e);
                }
            }
        }
    } catch (...) {
        // Errors from the inner handlers also pass through here, so the chunk is closed once for
        // all of them.
        reader.CloseChunk();
        throw;
    }
    reader.CloseChunk();
}

CLogTeamSetup* CLogTeamSetupList::FindSetup(const std::string& name) {
    for (CLogTeamSetup& setup : m_Setups) {
        if (setup.GetName() == name) return &setup;
    }
    // A non-null result does not prove that the name exists; callers that need an exact match must
    // compare the name.
    return m_Setups.empty() ? nullptr : &m_Setups.front();
}

void CLogTeamSetupList::RemoveSetup(const std::string& name) {
    auto it = std::find_if(m_Setups.begin(), m_Setups.end(),
                           [&](const CLogTeamSetup& setup) { return setup.GetName() == name; });
    if (it != m_Setups.end()) m_Setups.erase(it);
}

void CLogTeamSetupList::Save(CCnkFileOutput& writer) const {
    CBaseMemoryStreamOutput* out =
        writer.BeginChunk(kChunk, 0, kChunkVersion, CCnkFileOutput::kMapChunkCapacity);
    if (!out) return;
    if (writer.IsOk()) {
        *out << uint32_t(m_Setups.size());
        for (const CLogTeamSetup& setup : m_Setups) setup.Save(*out);
    }
    writer.EndChunk();
}
