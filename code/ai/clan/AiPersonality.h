#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "AiEntityRefLess.h"
#include "GdEntityRef.h"

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;

// A clan's identity towards the AI configuration: the name its configuration is stored under in the data
// store, its run-time enemy list and the defense zones it guards. Owned by the clan; main thread only.
class CAiPersonality {
public:
    // One run-time enemy. Records match on category and id; the sub-category only travels along.
    struct Enemy {
        int32_t Category = 0;
        int32_t SubCategory = 0;
        int32_t ID = 0;
        // 3 when added, 2 once it has attacked the clan; the military chief sets others.
        int32_t Value = 0;
    };
    struct DefenseZone {
        CGdEntityRef Group;
        CGdEntityRef Tower;
    };
    using DefenseZoneMap = std::map<CGdEntityRef, DefenseZone, AiEntityRefLess>;

    static constexpr uint8_t kVersion = 1;
    // Answers of GetParameter when there is nothing to read.
    static constexpr int32_t kNoConfiguration = -2;
    static constexpr int32_t kNoValue = -1;

    CAiPersonality() = default;
    // Reads the record in save-game mode (2); any other mode gives an empty personality. Throws the
    // stream's error on short data.
    CAiPersonality(CBaseStreamInput& in, int mode);

    // Save-game mode only (other modes write nothing).
    void Save(CBaseStreamOutput& out, int mode) const;
    // A record of another version than 1 reads nothing after its version byte.
    void Load(CBaseStreamInput& in);
    void Crc(CBaseStreamOutput& checksum) const;
    void Dump(CBaseStreamTextOutput& out) const;

    // The clan parameter `id` from the data store under the name: kNoConfiguration when the store holds no
    // configuration for the name, kNoValue when the configuration has no value for the id.
    int32_t GetParameter(int32_t id) const;
    void SetParameter(int32_t id, int32_t value);

    // Appends (category, sub-category, id, 3) unless an enemy with that category and id is listed; 1 when
    // appended.
    uint32_t AddEnemy(int32_t category, int32_t subCategory, int32_t id);
    // Removes the first enemy with that category and id; 1 when one went.
    uint32_t RemoveEnemy(int32_t category, int32_t subCategory, int32_t id);
    void ClearEnemies() { m_Enemies.clear(); }

    std::vector<Enemy>& Enemies() { return m_Enemies; }
    const std::vector<Enemy>& Enemies() const { return m_Enemies; }
    DefenseZoneMap& DefenseZones() { return m_DefenseZones; }
    const DefenseZoneMap& DefenseZones() const { return m_DefenseZones; }

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    float GetFactorUnitBuilding() const { return m_FactorUnitBuilding; }
    void SetFactorUnitBuilding(float factor) { m_FactorUnitBuilding = factor; }

private:
    float m_FactorUnitBuilding = 0.0f;
    std::vector<Enemy> m_Enemies;
    DefenseZoneMap m_DefenseZones;
    std::string m_Name;
};
