#include "GdGameDataServices.h"

#include <optional>
#include <stdexcept>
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

CScriptMainNull g_ScriptNull;
IGdScriptMain* g_Script = &g_ScriptNull;
IGdAiDataStore* g_AiDefault = nullptr;
IGdAiDataStore* g_Ai = nullptr;
}  // namespace

IGdScriptMain& IGdScriptMain::Get() {
    return *g_Script;
}
void IGdScriptMain::Set(IGdScriptMain* service) {
    g_Script = service ? service : &g_ScriptNull;
}
IGdAiDataStore& IGdAiDataStore::Get() {
    if (!g_Ai) throw std::logic_error("no AI data store is installed");
    return *g_Ai;
}
void IGdAiDataStore::Set(IGdAiDataStore* service) {
    g_Ai = service ? service : g_AiDefault;
}
void IGdAiDataStore::SetDefault(IGdAiDataStore* service) {
    g_AiDefault = service;
    g_Ai = service;
}

uint32_t& AvatarMountFlag() {
    static uint32_t flag = 0;
    return flag;
}
