/*
 * Writes and reads a clan configuration as one flat sequence of counted lists, so both functions
 * must keep the same field order.
 */
#include "AiClanConfig.h"

#include "BaseStream.h"

void AiClanConfigSave(const CAiClanConfig& config, CBaseStreamOutput& out) {
    out << uint8_t(2) << uint32_t(config.Parameters.size());
    for (const auto& [id, value] : config.Parameters) out << id << value;
    out << uint32_t(config.Enemies.size());
    for (const std::string& enemy : config.Enemies) out << enemy;
    out << uint32_t(config.TechTree.size());
    for (const auto& [type, flag] : config.TechTree) out << type << flag;
    out << uint32_t(config.UnitUpgradeTechTree.size());
    for (int32_t id : config.UnitUpgradeTechTree) out << id;
    out << uint32_t(config.MilitaryOnlyUnits.size());
    for (int32_t id : config.MilitaryOnlyUnits) out << id;
}

uint8_t AiClanConfigLoad(CAiClanConfig& config, CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    // Checked before any count is read, so config is still untouched when an unknown version is
    // returned.
    if (version != 1 && version != 2) return version;
    uint32_t count = 0;
    in >> count;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t id = 0, value = 0;
        in >> id >> value;
        // Assignment by key lets a repeated id overwrite the earlier value. Entries go straight
        // into config, so an error thrown later leaves those already read in place.
        config.Parameters[id] = value;
    }
    in >> count;
    for (uint32_t i = 0; i < count; ++i) {
        std::string enemy;
        in >> enemy;
        config.Enemies.push_back(std::move(enemy));
    }
    in >> count;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t type = 0, flag = 0;
        in >> type >> flag;
        config.TechTree.emplace_back(type, flag);
    }
    // A version 1 record goes straight on to the military-only count; reading a count here would
    // consume that one and shift everything after it.
    if (version == 2) {
        in >> count;
        for (uint32_t i = 0; i < count; ++i) {
            int32_t id = 0;
            in >> id;
            config.UnitUpgradeTechTree.push_back(id);
        }
    }
    in >> count;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t id = 0;
        in >> id;
        config.MilitaryOnlyUnits.insert(id);
    }
    return version;
}
