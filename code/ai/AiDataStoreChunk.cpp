#include "AiClanConfig.h"
#include "AiDataStore.h"
#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "DbgLogger.h"

namespace {
constexpr uint32_t kAiChunkBufferSize = 262144;

// Closes the open chunk however reading ends.
struct SAiChunkCloser {
    CCnkFileInput& file;
    ~SAiChunkCloser() { file.CloseChunk(); }
};
}  // namespace

void CAiDataStore::Save(CCnkFileOutput& writer, int mode) const {
    if (mode != 1 && mode != 2) return;
    CBaseMemoryStreamOutput* out = writer.BeginChunk(kChunk, 0, 1, kAiChunkBufferSize);
    if (!out) return;
    *out << uint8_t(1);
    if (mode == 2) *out << m_ActiveFlag;
    *out << uint32_t(m_ClanConfigs.size());
    for (const auto& [name, config] : m_ClanConfigs) {
        *out << name;
        AiClanConfigSave(config, *out);
    }
    writer.EndChunk();
}

void CAiDataStore::Load(CCnkFileInput& file, int mode) {
    if (mode != 1 && mode != 2) return;
    if (file.HasChunk(kChunk, 0, 1))
        LoadChunk(file, mode, 1);
    else if (mode == 1 && file.HasChunk(kChunk, 0, kChunk))
        LoadOlderChunk(file);
}

void CAiDataStore::LoadChunk(CCnkFileInput& file, int mode, uint16_t version) {
    CBaseMemoryStreamInput* in = file.OpenChunk(kChunk, 0, version);
    SAiChunkCloser closer{file};
    if (!in) return;
    uint8_t layout = 0;
    *in >> layout;
    if (layout != 1) return;
    if (mode == 2) *in >> m_ActiveFlag;
    uint32_t count = 0;
    *in >> count;
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        *in >> name;
        CAiClanConfig config;
        const uint8_t recordVersion = AiClanConfigLoad(config, *in);
        if (recordVersion != 1 && recordVersion != 2) {
            // The record carries no length: whatever follows cannot be found. Keep the clans read so far.
            CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_WARN, "AI",
                                                "Clan AI configuration of \"%s\" has unknown version %u; the "
                                                "configurations after it are not read",
                                                name.c_str(), unsigned(recordVersion));
            return;
        }
        m_ClanConfigs.emplace(std::move(name), std::move(config));
    }
}

void CAiDataStore::LoadOlderChunk(CCnkFileInput& file) {
    CBaseMemoryStreamInput* in = file.OpenChunk(kChunk, 0, kChunk);
    SAiChunkCloser closer{file};
    if (!in) return;
    uint32_t clans = 0;
    *in >> clans;
    for (uint32_t i = 0; i < clans; ++i) {
        std::string name;
        *in >> name;
        uint32_t count = 0;
        *in >> count;
        for (uint32_t j = 0; j < count; ++j) {
            int32_t id = 0, value = 0;
            *in >> id >> value;
            SetClanParameter(name, id, value);
        }
        *in >> count;
        for (uint32_t j = 0; j < count; ++j) {
            std::string tag;
            *in >> tag;
            AddEnemy(name, tag);
        }
        *in >> count;
        for (uint32_t j = 0; j < count; ++j) {
            int32_t type = 0, flag = 0;
            *in >> type >> flag;
            AddTechTreeEntry(name, type, flag);
        }
    }
}
