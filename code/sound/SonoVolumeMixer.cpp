/*
 * Works out the gain of a sound from a master value and a level and mute per group, and keeps a
 * separate table of volumes by id. Update steps the fades, and GetGain reads where they stand. The
 * table takes no part in the gain; callers look its values up themselves.
 */
#include "SonoVolumeMixer.h"

#include <cstdlib>
#include <stdexcept>

#include "XmlFile.h"

// Short names are filled with zero bytes ("ab" gives 0x61620000) and long ones cut, so names with
// the same first four characters share an id.
uint32_t SonoFourCC(const std::string& name) {
    uint32_t id = 0;
    for (size_t i = 0; i < 4; ++i) id = id << 8 | (i < name.size() ? uint8_t(name[i]) : 0u);
    return id;
}

void CSonoVolumeMixer::Update() {
    m_Master.Step();
    for (CSonoFadeValue& level : m_Levels) level.Step();
    for (CSonoFadeValue& mute : m_Mutes) mute.Step();
}

float CSonoVolumeMixer::GetGain(uint32_t mask) const {
    float gain = m_Master.GetCurrent();
    // A mask of 0 leaves the master alone; master 0.5 with one unmuted group at level 0.5 gives
    // 0.25.
    for (int group = 0; group < kSonoGroupCount; ++group)
        if (mask & (1u << group)) gain *= GetGroupVolume(group);
    return gain;
}

float CSonoVolumeMixer::GetGroupVolume(int group) const {
    return m_Levels[size_t(group)].GetCurrent() * m_Mutes[size_t(group)].GetCurrent();
}

void CSonoVolumeMixer::SetGroupLevel(int group, const CSonoFadeValue& level) {
    m_Levels[size_t(group)] = level;
}

void CSonoVolumeMixer::FadeGroupMute(int group, float target, float speed) {
    m_Mutes[size_t(group)].FadeTo(target, speed);
}

void CSonoVolumeMixer::MuteAll(bool mute) {
    // Unmuting here also lifts a mute set by MuteEffects, as both write the same values.
    for (CSonoFadeValue& value : m_Mutes) value.Set(mute ? 0.0f : 1.0f);
}

void CSonoVolumeMixer::MuteEffects(bool mute) {
    m_Mutes[kSonoGroupEffects2D].Set(mute ? 0.0f : 1.0f);
    m_Mutes[kSonoGroupEffects3D].Set(mute ? 0.0f : 1.0f);
}

float CSonoVolumeMixer::GetVolume(uint32_t id) const {
    const auto it = m_Table.find(id);
    return it == m_Table.end() ? 1.0f : it->second;
}

float& CSonoVolumeMixer::GetVolumeEntry(uint32_t id) {
    return m_Table.try_emplace(id, 1.0f).first->second;
}

void CSonoVolumeMixer::SetVolume(uint32_t id, float volume) {
    m_Table.emplace(id, volume);
}

void CSonoVolumeMixer::LoadVolumeTable(const std::string& path, const std::string& element) {
    try {
        CXmlFile file(path);
        CXmlNodeHandle handle(file);
        if (!handle.Find(element)) return;
        // atof answers 0 for text that is not a number.
        for (const auto& [name, value] : handle.GetAttributeList())
            SetVolume(SonoFourCC(name), float(std::atof(value.c_str())));
    } catch (const std::runtime_error&) {
        // A missing or unreadable file leaves the table as it is.
    }
}
