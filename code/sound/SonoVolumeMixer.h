#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "SonoFadeValue.h"

// Volume groups; a sound carries a mask of them (bit n = group n).
enum ESonoVolumeGroup : int {
    kSonoGroupNone = 0,
    kSonoGroupEffects2D = 1,
    kSonoGroupEffects3D = 2,
    kSonoGroupJingle = 3,
    kSonoGroupMusic = 4,
    kSonoGroupCount = 5,
};

// The volume id of a name: its first four characters packed big-endian; a shorter name fills the high
// bytes and leaves zeros below ("ab" is 0x61620000).
uint32_t SonoFourCC(const std::string& name);

// Master volume, per-group levels and mutes, and the volume table by FourCC id.
class CSonoVolumeMixer {
public:
    // Steps the master, the five levels, then the five mutes.
    void Update();
    // Master x level x mute of every group in the mask.
    float GetGain(uint32_t mask) const;
    float GetGroupVolume(int group) const;
    void SetGroupLevel(int group, const CSonoFadeValue& level);
    void FadeGroupMute(int group, float target, float speed);
    // Every group at once: 0 (mute) or 1.
    void MuteAll(bool mute);
    // The 2D and 3D effect groups only.
    void MuteEffects(bool mute);

    CSonoFadeValue& GetMaster() { return m_Master; }
    const CSonoFadeValue& GetGroupLevel(int group) const { return m_Levels[size_t(group)]; }
    const CSonoFadeValue& GetGroupMute(int group) const { return m_Mutes[size_t(group)]; }

    // 1.0 for an id the table lacks.
    float GetVolume(uint32_t id) const;
    // The table's slot of the id, made (1.0) when absent.
    float& GetVolumeEntry(uint32_t id);
    // Inserts; an existing entry stays.
    void SetVolume(uint32_t id, float volume);
    const std::map<uint32_t, float>& GetVolumeTable() const { return m_Table; }
    // Every attribute of the first element named `element` (depth first) becomes an entry keyed by the
    // FourCC of its name; the first of two with the same id wins. A file that cannot be read leaves the
    // table with what it held and what was read.
    void LoadVolumeTable(const std::string& path, const std::string& element);

private:
    CSonoFadeValue m_Master;
    std::array<CSonoFadeValue, kSonoGroupCount> m_Levels;
    std::array<CSonoFadeValue, kSonoGroupCount> m_Mutes;
    std::map<uint32_t, float> m_Table;
};
