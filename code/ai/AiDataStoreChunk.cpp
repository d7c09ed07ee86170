/*
 * Writes and reads the store's chunk of clan settings. Save and LoadChunk mirror each other: a
 * layout byte, the active flag in mode 2 only, the clan count, then a name and a configuration per
 * clan. Any change to one must be made in the other. Content that LoadChunk does not understand
 * goes to KeepUnreadChunk, whose bytes Save later writes instead of the parsed clans. Maps may
 * also hold an older layout, which is replayed through the store's ordinary setters.
 */
#include <string>

#include "AiClanConfig.h"
#include "AiDataStore.h"
#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamException.h"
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
    // The kept bytes fit only the mode they were read in, because mode 2 holds an active flag that
    // mode 1 lacks. Mode 0, meaning nothing kept, cannot match here after the check above.
    if (mode == m_UnreadChunkMode) {
        out->Write(m_UnreadChunk.data(), uint32_t(m_UnreadChunk.size()));
        writer.EndChunk();
        return;
    }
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
    // Version 1 wins when both are present. The older layout carries the chunk number 3000 as its
    // version too and is looked for in maps only. With neither found, the store stays as it was.
    if (file.HasChunk(kChunk, 0, 1))
        LoadChunk(file, mode, 1);
    else if (mode == 1 && file.HasChunk(kChunk, 0, kChunk))
        LoadOlderChunk(file);
}

void CAiDataStore::LoadChunk(CCnkFileInput& file, int mode, uint16_t version) {
    CBaseMemoryStreamInput* in = file.OpenChunk(kChunk, 0, version);
    // Declared before the null check, so CloseChunk runs on that return as well as after an
    // exception.
    SAiChunkCloser closer{file};
    if (!in) return;
    const std::string chunk = "CAiDataStore::LoadChunk: chunk " + std::to_string(kChunk);
    uint8_t layout = 0;
    uint32_t count = 0;
    try {
        *in >> layout;
        if (layout != 1) {
            KeepUnreadChunk(*in, mode, "its layout " + std::to_string(layout) + " is unknown");
            return;
        }
        if (mode == 2) *in >> m_ActiveFlag;
        *in >> count;
    } catch (const std::exception& e) {
        BaseRethrowInRecord(chunk, e);
    }
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        CAiClanConfig config;
        uint8_t recordVersion = 0;
        // The record is read into locals first, so a failure halfway leaves no partly read clan in
        // the map.
        try {
            *in >> name;
            recordVersion = AiClanConfigLoad(config, *in);
        } catch (const std::exception& e) {
            // Clans are counted from 1 in the message: a failure at i = 0 is reported as clan 1.
            BaseRethrowInRecord(chunk + ", clan " + std::to_string(i + 1), e);
        }
        if (recordVersion != 1 && recordVersion != 2) {
            // The record carries no length: whatever follows cannot be found. The clans read so far stay.
            KeepUnreadChunk(*in, mode,
                            "the configuration of \"" + name + "\" has the unknown version " +
                                std::to_string(recordVersion) + " and the ones after it cannot be read");
            return;
        }
        // emplace does not overwrite: if the name is already configured, the first configuration
        // stays and this one is dropped.
        m_ClanConfigs.emplace(std::move(name), std::move(config));
    }
}

void CAiDataStore::KeepUnreadChunk(CBaseMemoryStreamInput& in, int mode, const std::string& reason) {
    // Nothing of the user's file may be lost because this build cannot read it: the whole chunk goes back.
    const uint32_t length = in.GetWindowLength();
    m_UnreadChunk.assign(length, '\0');
    // Part of the chunk has already been consumed, so go back to its start to keep all of it.
    in.Seek(0);
    if (in.Read(m_UnreadChunk.data(), length) != length) in.ThrowReadError();
    // Set only after the complete read, since a matching mode makes Save trust the kept bytes.
    m_UnreadChunkMode = mode;
    CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_WARN, "AI",
                                        "Clan AI settings not understood (%s); they are kept as read and "
                                        "saved unchanged, but cannot be edited",
                                        reason.c_str());
}

void CAiDataStore::LoadOlderChunk(CCnkFileInput& file) {
    CBaseMemoryStreamInput* in = file.OpenChunk(kChunk, 0, kChunk);
    SAiChunkCloser closer{file};
    if (!in) return;
    try {
        ReadOlderClans(*in);
    } catch (const std::exception& e) {
        BaseRethrowInRecord("CAiDataStore::LoadOlderChunk: chunk " + std::to_string(kChunk) + " (version " +
                                std::to_string(kChunk) + ")",
                            e);
    }
}

// Each clan is a name and three counted lists: id and value pairs, enemy tags, then type and flag
// pairs. Values take effect as they are read, so clans before a read error stay configured. A
// repeated id keeps its last value, and a clan whose three lists are empty gets no record, because
// only the setters create one.
void CAiDataStore::ReadOlderClans(CBaseStreamInput& in) {
    uint32_t clans = 0;
    in >> clans;
    for (uint32_t i = 0; i < clans; ++i) {
        std::string name;
        in >> name;
        uint32_t count = 0;
        in >> count;
        for (uint32_t j = 0; j < count; ++j) {
            int32_t id = 0, value = 0;
            in >> id >> value;
            SetClanParameter(name, id, value);
        }
        in >> count;
        for (uint32_t j = 0; j < count; ++j) {
            std::string tag;
            in >> tag;
            AddEnemy(name, tag);
        }
        in >> count;
        for (uint32_t j = 0; j < count; ++j) {
            int32_t type = 0, flag = 0;
            in >> type >> flag;
            AddTechTreeEntry(name, type, flag);
        }
    }
}
