// Save, load and the desync dumps of the id administration.
#include <stdexcept>
#include <string>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamException.h"
#include "BaseStreamTextOutput.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "FsFileOutput.h"
#include "GdEntity.h"
#include "GdFactoryServices.h"
#include "GdGameServices.h"
#include "GdIdAdministration.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdLoadProgress.h"
#include "GdSpellFactory.h"

namespace {
constexpr uint32_t kIdChunkBufferSize = 0x40000;
constexpr uint16_t kWorldChunk = 1000;
constexpr uint16_t kSpellChunk = 1002;
constexpr uint16_t kTeamChunkVersion = 1;
constexpr uint16_t kNextIdChunkVersion = 1;

// The entity chunks in save order (the world's chunk first), with the version written and, where one
// exists, the older version still read (records without the sub-category).
struct SEntityChunk {
    uint16_t chunk;
    uint16_t version;
    uint16_t oldVersion;  // 0: none
    uint32_t category;
};
constexpr SEntityChunk kEntityChunks[] = {
    {1000, 2, 1, CGdEntity::CATEGORY_WORLD},        {1013, 2, 1, CGdEntity::CATEGORY_PLAYER},
    {1015, 2, 1, CGdEntity::CATEGORY_CLAN},         {1016, 2, 1, CGdEntity::CATEGORY_AI_GROUP},
    {1001, 2, 1, CGdEntity::CATEGORY_OBJECT},       {1003, 2, 1, CGdEntity::CATEGORY_RESOURCE_OBJECT},
    {1006, 3, 2, CGdEntity::CATEGORY_BUILDING},     {1007, 2, 1, CGdEntity::CATEGORY_FIGURE},
    {1008, 2, 1, CGdEntity::CATEGORY_WATER},        {1004, 2, 1, CGdEntity::CATEGORY_PLAYER_KIT},
    {1010, 2, 1, CGdEntity::CATEGORY_ATMO_ZONE},    {1011, 2, 1, CGdEntity::CATEGORY_MUSIC_ZONE},
    {1012, 2, 1, CGdEntity::CATEGORY_PORTAL_POINT}, {1002, 1, 0, CGdEntity::CATEGORY_SPELL},
    {1009, 1, 0, CGdEntity::CATEGORY_PROJECTILE},   {1018, 1, 0, CGdEntity::CATEGORY_SCRIPT_GROUP},
    {1020, 1, 0, CGdEntity::CATEGORY_DEFENSE_AREA}, {1021, 1, 0, CGdEntity::CATEGORY_NO_BUILD_AREA},
    {1022, 1, 0, CGdEntity::CATEGORY_SCRIPT_ZONE},  {1024, 1, 0, CGdEntity::CATEGORY_IMPOSTOR},
};

// Clans and groups of the computer players: their records carry no length, so a chunk of them cannot be
// passed over while their classes are missing. The map is refused before anything of it is built.
void RefuseUnreadableChunks(const CCnkFileInput& reader) {
    for (const SEntityChunk& chunk : kEntityChunks) {
        if (chunk.category != CGdEntity::CATEGORY_CLAN && chunk.category != CGdEntity::CATEGORY_AI_GROUP) continue;
        if (IGdEntityFactory::Get().HasClass(chunk.category)) continue;
        for (const CCnkFileInput::SEntry& entry : reader.GetEntries()) {
            const SCnkChunkHeader& header = entry.header;
            if (header.id != chunk.chunk || header.key != 0 || header.unpackedSize == 0) continue;
            if (header.version != chunk.version && header.version != chunk.oldVersion) continue;
            throw std::runtime_error(
                "CGdIdAdministration::Load: chunk " + std::to_string(chunk.chunk) + " holds computer-player " +
                (chunk.category == CGdEntity::CATEGORY_CLAN ? "clans" : "groups") +
                ", which this build cannot read yet\n");
        }
    }
}

void Progress(CGdLoadProgress* progress) {
    if (progress) progress->OnProgress();
}

// The word that begins the next record (an entity's category, a spell's id), left to be read again.
uint32_t PeekFirstWord(CBaseMemoryStreamInput& in) {
    const uint32_t position = in.Tell();
    uint32_t word = 0;
    in >> word;
    in.Seek(position);
    return word;
}

void RefuseWorldRecord(uint16_t chunk) {
    throw std::runtime_error("CGdIdAdministration::Load: a world record in chunk " + std::to_string(chunk) +
                             "; a map has one world, in chunk 1000\n");
}

// Reads the records of one open entity chunk. A map has one world, and the world's reader makes the spatial
// index and the path manager anew under whatever was read before it: a world only comes first, from its
// chunk. A spell record begins with its spell id: one that begins with the world's category, which is no
// spell id a record may hold, is a world's.
void ReadEntityChunk(CBaseMemoryStreamInput& in, uint16_t chunk, int mode, CGdListenerLoadSaveLoad* links,
                     bool oldFormat) {
    if (chunk == kSpellChunk) {
        while (!in.IsEof()) {
            const uint32_t first = PeekFirstWord(in);
            if (first == CGdEntity::CATEGORY_WORLD && !CGdSpellFactory::ReadClass(first))
                RefuseWorldRecord(chunk);
            IGdSpellFactory::Get().CreateFromStream(in, mode, links);
        }
        return;
    }
    if (chunk == kWorldChunk) {
        // One entity; a map saved without a world has an empty chunk.
        if (in.IsEof()) return;
        if (const uint32_t category = PeekFirstWord(in); category != CGdEntity::CATEGORY_WORLD) {
            throw CGdNoWorldError("CGdIdAdministration::Load: the world chunk holds no world (Category: " +
                                  std::to_string(category) + ")\n");
        }
        IGdEntityFactory::Get().CreateFromStream(in, mode, links, oldFormat);
        return;
    }
    while (!in.IsEof()) {
        if (PeekFirstWord(in) == CGdEntity::CATEGORY_WORLD) RefuseWorldRecord(chunk);
        IGdEntityFactory::Get().CreateFromStream(in, mode, links, oldFormat);
    }
}
}  // namespace

void CGdIdAdministration::SaveCategory(CCnkFileOutput& writer, uint16_t chunk, uint16_t version,
                                       uint32_t category, int mode, CGdListenerLoadSaveSave* links) const {
    const uint32_t capacity = chunk == kWorldChunk ? WorldChunkCapacity() : kIdChunkBufferSize;
    CBaseMemoryStreamOutput* out = writer.BeginChunk(chunk, 0, version, capacity);
    if (!out) return;
    EntityMap entities;
    GetCategoryMap(entities, category);
    for (const auto& [id, entity] : entities) {
        if (entity->IsSaved()) entity->Save(*out, mode, links);
    }
    writer.EndChunk();
}

void CGdIdAdministration::Save(CCnkFileOutput& writer, int mode, CGdListenerLoadSaveSave* links) {
    if (mode == 1) DropEmptyLoot();
    if (CBaseMemoryStreamOutput* out =
            writer.BeginChunk(kTeamChunk, 0, kTeamChunkVersion, kIdChunkBufferSize)) {
        m_TeamManager.Save(*out);
        writer.EndChunk();
    }
    for (const SEntityChunk& chunk : kEntityChunks) {
        SaveCategory(writer, chunk.chunk, chunk.version, chunk.category, mode, links);
    }
    if (mode == 2) {
        if (CBaseMemoryStreamOutput* out =
                writer.BeginChunk(kNextIdChunk, 0, kNextIdChunkVersion, kIdChunkBufferSize)) {
            *out << m_NextId;
            writer.EndChunk();
        }
        if (links) m_Listeners.SaveLinks(*links, "CGdIdAdministration::Save");
    }
    // The writer only stores its failures: a chunk it could not write must not pass as a saved world.
    if (!writer.IsOk()) {
        throw CFsException(8, "", "CGdIdAdministration::Save: chunk writer failed (Error: " +
                                      std::to_string(writer.GetError()) + ")");
    }
}

void CGdIdAdministration::Load(CCnkFileInput& reader, int mode, CGdListenerLoadSaveLoad* links,
                               CGdLoadProgress* progress) {
    RefuseUnreadableChunks(reader);
    if (reader.HasChunk(kTeamChunk, 0, kTeamChunkVersion)) {
        if (CBaseMemoryStreamInput* in = reader.OpenChunk(kTeamChunk, 0, kTeamChunkVersion))
            m_TeamManager.Load(*in);
        reader.CloseChunk();
    }
    Progress(progress);
    for (const SEntityChunk& chunk : kEntityChunks) {
        uint16_t version = 0;
        if (reader.HasChunk(chunk.chunk, 0, chunk.version)) {
            version = chunk.version;
        } else if (chunk.oldVersion != 0 && reader.HasChunk(chunk.chunk, 0, chunk.oldVersion)) {
            version = chunk.oldVersion;
        }
        if (version != 0) {
            if (CBaseMemoryStreamInput* in = reader.OpenChunk(chunk.chunk, 0, version)) {
                ReadEntityChunk(*in, chunk.chunk, mode, links, version != chunk.version);
            }
            reader.CloseChunk();
        }
        // The script zones and the impostors share one progress step.
        if (chunk.chunk != 1022) Progress(progress);
    }
    if (mode == 2) {
        if (reader.HasChunk(kNextIdChunk, 0, kNextIdChunkVersion)) {
            if (CBaseMemoryStreamInput* in = reader.OpenChunk(kNextIdChunk, 0, kNextIdChunkVersion)) {
                *in >> m_NextId;
            }
            reader.CloseChunk();
        }
        if (links) links->LoadSourceInfo(&m_Listeners, "CGdIdAdministration::Load");
    }
    Progress(progress);
}

// --- desync dumps ---

void CGdIdAdministration::DumpCategory(uint32_t category, CBaseStreamTextOutput& out, bool totalCrc) const {
    EntityMap entities;
    GetCategoryMap(entities, category);
    CBaseChecksum32 total;
    for (const auto& [id, entity] : entities) {
        if (totalCrc) entity->Crc(total);
        entity->DebugDump(out);
        if (totalCrc) out << "Total Crc: " << total.GetRegister() << "\n";
    }
}

void CGdIdAdministration::DesyncDump(const char* kind, uint32_t category, uint32_t step,
                                     bool totalCrc) const {
    CFsFileTextOutput out(std::string("Desync") + kind + "Dump" + std::to_string(step) + ".txt");
    DumpCategory(category, out, totalCrc);
}

void CGdIdAdministration::DesyncWorldDump(uint32_t step) const {
    CFsFileTextOutput out("DesyncWoldDump" + std::to_string(step) + ".txt");
    if (m_World) m_World->DebugDump(out);
}

void CGdIdAdministration::DesyncAIGroupDump(uint32_t step) const {
    DesyncDump("AIGroup", CGdEntity::CATEGORY_AI_GROUP, step, false);
}
void CGdIdAdministration::DesyncClanDump(uint32_t step) const {
    DesyncDump("Clan", CGdEntity::CATEGORY_CLAN, step, false);
}
void CGdIdAdministration::DesyncBuildingDump(uint32_t step) const {
    DesyncDump("Building", CGdEntity::CATEGORY_BUILDING, step, false);
}
void CGdIdAdministration::DesyncFigureDump(uint32_t step) const {
    DesyncDump("Figure", CGdEntity::CATEGORY_FIGURE, step, true);
}
void CGdIdAdministration::DesyncObjectDump(uint32_t step) const {
    DesyncDump("Object", CGdEntity::CATEGORY_OBJECT, step, false);
}
void CGdIdAdministration::DesyncObjectResourceDump(uint32_t step) const {
    DesyncDump("ObjectResource", CGdEntity::CATEGORY_RESOURCE_OBJECT, step, false);
}
void CGdIdAdministration::DesyncPlayerDump(uint32_t step) const {
    DesyncDump("Player", CGdEntity::CATEGORY_PLAYER, step, false);
}
void CGdIdAdministration::DesyncProjectileDump(uint32_t step) const {
    DesyncDump("Projectile", CGdEntity::CATEGORY_PROJECTILE, step, false);
}
void CGdIdAdministration::DesyncSpellDump(uint32_t step) const {
    DesyncDump("Spell", CGdEntity::CATEGORY_SPELL, step, false);
}
