#include "GdGameDataServices.h"

#include <optional>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"

namespace {
constexpr uint32_t kGameDataChunkBufferSize = 0x40000;

// A chunk kept as its version and payload bytes.
struct SRawChunk {
    uint16_t version = 0;
    std::vector<uint8_t> payload;
};

std::optional<SRawChunk> ReadRaw(CCnkFileInput& file, uint16_t id, uint16_t version) {
    if (!file.HasChunk(id, 0, version)) return std::nullopt;
    CBaseMemoryStreamInput* in = file.OpenChunk(id, 0, version);
    if (!in) {
        file.CloseChunk();
        return std::nullopt;
    }
    SRawChunk chunk;
    chunk.version = version;
    chunk.payload.resize(in->BytesLeft().value_or(0));
    if (!chunk.payload.empty()) in->Read(chunk.payload.data(), uint32_t(chunk.payload.size()));
    file.CloseChunk();
    return chunk;
}

void WriteRaw(CCnkFileOutput& writer, uint16_t id, const SRawChunk& chunk) {
    CBaseMemoryStreamOutput* out = writer.BeginChunk(id, 0, chunk.version, kGameDataChunkBufferSize);
    if (!out) return;
    if (!chunk.payload.empty()) out->Write(chunk.payload.data(), uint32_t(chunk.payload.size()));
    writer.EndChunk();
}

class CScriptMainNull : public IGdScriptMain {
public:
    void CreateNew() override { m_Chunk.reset(); }
    void CreateFromFile(CCnkFileInput& file, CGdListenerLoadSaveLoad*) override {
        m_Chunk = ReadRaw(file, kChunk, 1);
        if (!m_Chunk) {
            // Any version: the bytes are not interpreted.
            for (const CCnkFileInput::SEntry& entry : file.GetEntries()) {
                if (entry.header.id != kChunk || entry.header.key != 0) continue;
                m_Chunk = ReadRaw(file, kChunk, entry.header.version);
                break;
            }
        }
    }
    void Save(CCnkFileOutput& writer, int mode, CGdListenerLoadSaveSave*) override {
        if (mode == 2 && m_Chunk) WriteRaw(writer, kChunk, *m_Chunk);
    }
    void PostScriptLoad(const std::string&) override {}
    void Destroy() override { m_Chunk.reset(); }
    void SwapWorldData(std::unique_ptr<IGdWorldData>& aside) override {
        auto mine = std::make_unique<SKept>();
        mine->chunk = std::move(m_Chunk);
        m_Chunk.reset();
        if (auto* kept = dynamic_cast<SKept*>(aside.get())) m_Chunk = std::move(kept->chunk);
        aside = std::move(mine);
    }
    bool Exists() const override { return false; }
    void AddListener(CScriptMainListener*, const char*) override {}
    void RemoveListener(CScriptMainListener*) override {}

private:
    struct SKept : IGdWorldData {
        std::optional<SRawChunk> chunk;
    };
    std::optional<SRawChunk> m_Chunk;
};

class CAiDataStoreNull : public IGdAiDataStore {
public:
    void Load(CCnkFileInput& file, int mode, CGdListenerLoadSaveLoad*) override {
        if (mode != 1 && mode != 2) return;
        m_Chunk = ReadRaw(file, kChunk, 1);
        if (!m_Chunk) m_Chunk = ReadRaw(file, kChunk, kChunk);
    }
    void Save(CCnkFileOutput& writer, int mode, CGdListenerLoadSaveSave*) override {
        if (mode != 1 && mode != 2) return;
        if (m_Chunk) {
            WriteRaw(writer, kChunk, *m_Chunk);
            return;
        }
        CBaseMemoryStreamOutput* out = writer.BeginChunk(kChunk, 0, 1, kGameDataChunkBufferSize);
        if (!out) return;
        *out << uint8_t(1) << uint32_t(0);
        writer.EndChunk();
    }
    void SetActiveFlag(int32_t active) override { m_Active = active; }
    int32_t GetActiveFlag() const override { return m_Active; }
    void Destroy() override {
        m_Chunk.reset();
        m_Active = 1;
    }
    void SwapWorldData(std::unique_ptr<IGdWorldData>& aside) override {
        auto mine = std::make_unique<SKept>();
        mine->chunk = std::move(m_Chunk);
        mine->active = m_Active;
        Destroy();
        if (auto* kept = dynamic_cast<SKept*>(aside.get())) {
            m_Chunk = std::move(kept->chunk);
            m_Active = kept->active;
        }
        aside = std::move(mine);
    }
    CAiClanConfig* GetClanParameters(const std::string&) override { return nullptr; }
    void SetClanConfig(const std::string&, const CAiClanConfig&) override {}

private:
    struct SKept : IGdWorldData {
        std::optional<SRawChunk> chunk;
        int32_t active = 1;
    };
    std::optional<SRawChunk> m_Chunk;
    int32_t m_Active = 1;
};

CScriptMainNull g_ScriptNull;
CAiDataStoreNull g_AiNull;
IGdScriptMain* g_Script = &g_ScriptNull;
IGdAiDataStore* g_Ai = &g_AiNull;
}  // namespace

IGdScriptMain& IGdScriptMain::Get() {
    return *g_Script;
}
void IGdScriptMain::Set(IGdScriptMain* service) {
    g_Script = service ? service : &g_ScriptNull;
}
IGdAiDataStore& IGdAiDataStore::Get() {
    return *g_Ai;
}
void IGdAiDataStore::Set(IGdAiDataStore* service) {
    g_Ai = service ? service : &g_AiNull;
}

uint32_t& AvatarMountFlag() {
    static uint32_t flag = 0;
    return flag;
}
