/*
 * Seeds the game's random generator and stores its state together with the game settings in one
 * chunk. The loading constructor and CreateInstance share ReadValues, and only mode 2 touches the
 * chunk. Save writes the fields in the order ReadValues expects for the newest version, so the two
 * must change together.
 */
#include "GdRandomGenerator.h"

#include "BaseMemoryStream.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"

namespace {
constexpr uint32_t kChunkBufferSize = 0x40000;
}  // namespace

CGdRandomGenerator::CGdRandomGenerator() = default;

CGdRandomGenerator::CGdRandomGenerator(CCnkFileInput& file, int mode) {
    ReadValues(file, mode);
}

CGdRandomGenerator& CGdRandomGenerator::CreateInstance(CCnkFileInput& file, int mode) {
    if (HasInstance()) return GetInstance();
    CGdRandomGenerator& generator = GetInstance();
    try {
        generator.ReadValues(file, mode);
    } catch (...) {
        // A failed read must not leave a half-filled singleton, which the next call would return
        // as if it were complete.
        DestroyTheInstance();
        throw;
    }
    return generator;
}

void CGdRandomGenerator::ReadValues(CCnkFileInput& file, int mode) {
    m_Random.Seed(0xA911);
    if (mode != 2) return;
    // Tries the newest version first and uses the first one present. If that one cannot be opened,
    // the search ends and the values stay as they were.
    for (uint16_t version = kChunkVersion; version >= 1; --version) {
        if (!file.HasChunk(kChunk, 0, version)) continue;
        CBaseMemoryStreamInput* in = file.OpenChunk(kChunk, 0, version);
        if (!in) break;
        m_Random.Load(*in);
        // The file holds these as bytes while the members are wider, hence the temporaries. Their
        // starting values stand for fields an older version lacks: version 1 keeps the current
        // difficulty.
        uint8_t difficulty = uint8_t(m_Difficulty), gameMode = 0, optionB = 1, modeFactor = 0;
        uint32_t optionA = 0;
        if (version >= 2) *in >> difficulty;
        *in >> gameMode >> optionA;
        if (version >= 3) {
            *in >> optionB >> m_ValueD >> m_OptionC;
        } else {
            m_OptionC = 0;
        }
        *in >> modeFactor;
        m_Difficulty = difficulty;
        m_GameMode = gameMode;
        m_OptionA = int32_t(optionA);
        m_OptionB = optionB;
        m_ModeFactor = modeFactor;
        file.CloseChunk();
        break;
    }
}

void CGdRandomGenerator::Save(CCnkFileOutput& writer, int mode) const {
    if (mode != 2) return;
    CBaseMemoryStreamOutput* out = writer.BeginChunk(kChunk, 0, kChunkVersion, kChunkBufferSize);
    if (!writer.IsOk()) return;
    m_Random.Save(*out);
    *out << uint8_t(m_Difficulty) << uint8_t(m_GameMode) << uint32_t(m_OptionA) << uint8_t(m_OptionB)
         << m_ValueD << m_OptionC << m_ModeFactor;
    writer.EndChunk();
}

void CGdRandomGenerator::SetValue(int32_t value) {
    if (m_GameMode == 1) m_Difficulty = value;
}

int32_t CGdRandomGenerator::IsGameUnblocked() {
    // Uses the pointer so that asking does not create the singleton.
    const CGdRandomGenerator* instance = GetInstancePointer();
    return instance ? instance->m_GameUnblocked : 1;
}
