#pragma once

#include <cstdint>

#include "GdAspect.h"

// Makes a figure follow another entity (the chased one) whenever it has nothing else to do (aspect type
// 16): every 10 steps (key 33) an idle follower farther than SearchDistance walks back to within
// MaxDistance. A player's party follow gives it to the heroes (AutoFollower 1), a group follow to each
// member (0). Save games only (a map holds the bare type); owned by its figure.
class CGdAspectFollower : public CGdAspect {
public:
    static constexpr uint8_t kVersion = 3;
    static constexpr uint32_t kKey = 33;
    static constexpr uint32_t kDelay = 10;

    // Distances by class: 0 (5, 7), 1 (8, 11), 2 (12, 18), 3 (3, 5); a class above 3 leaves both at 0,
    // so such a follower walks whenever it stands anywhere else than on its target.
    CGdAspectFollower(CGdEntity& figure, uint32_t master, uint32_t chased, uint32_t distanceClass,
                      int32_t autoFollower);
    // Version 3, or 2 (without AutoFollower, which is then 0); registers no event (a save game's base part
    // brings them back). Throws std::runtime_error "CGdAspectFollower: map-file wrong version!" (mode 1) or
    // "CGdAspectFollower: save-file wrong version!" on another version.
    CGdAspectFollower(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    // Save games: the base part and version 3 with the five fields. A map gets the bare type: the aspect
    // factory reads nothing more of this type from a map.
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    uint32_t GetMaster() const { return m_Master; }
    uint32_t GetChased() const { return m_Chased; }
    int32_t GetAutoFollower() const { return m_AutoFollower; }
    float GetSearchDistance() const { return m_SearchDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }

private:
    uint32_t m_Master = 0;
    uint32_t m_Chased = 0;
    int32_t m_AutoFollower = 0;
    float m_SearchDistance = 0.0f;
    float m_MaxDistance = 0.0f;
};
