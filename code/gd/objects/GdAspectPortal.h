#pragma once

#include <cstdint>
#include <string>

#include "GdAspect.h"

class CGdPlayerBase;

// The gate of a map object (aspect type 22): leads the player to the entry point TargetPoint of the map
// TargetMap (empty: of this map). Usable while its disable counter is 0; disabling and enabling nest.
// Record version 2 in maps and save games (reads 1).
class CGdAspectPortal : public CGdAspect {
public:
    static constexpr uint8_t kVersion = 2;

    explicit CGdAspectPortal(CGdEntity& owner);
    // Throws std::runtime_error "CGdAspectPortal: map-file wrong version!" (mode 1) or "CGdAspectPortal:
    // save-file wrong version!" on another version, and the stream's errors.
    CGdAspectPortal(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t /*key*/) override { return 1; }
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    // The owner object's listeners hear when the counter leaves 0 (Disable) or returns to it (Enable).
    // Enabling at 0 wraps the counter, leaving the portal disabled.
    void Disable();
    void Enable();
    bool IsEnabled() const { return m_DisableCounter == 0; }
    uint32_t GetDisableCounter() const { return m_DisableCounter; }

    std::string GetTargetMap() const { return m_TargetMap; }
    std::string GetTargetPoint() const { return m_TargetPoint; }
    std::string GetUIString() const { return m_UIString; }
    void SetTargetMap(const std::string& text) { m_TargetMap = text; }
    void SetTargetPoint(const std::string& text) { m_TargetPoint = text; }
    void SetUIString(const std::string& text) { m_UIString = text; }

private:
    uint32_t m_DisableCounter = 0;
    std::string m_TargetMap;
    std::string m_TargetPoint;
    std::string m_UIString;
};

// The waystone of a map object (aspect type 23): a player claims it by bringing the avatar within 14.0
// (horizontally) while none of the player's figures within the 15.0 query around it fights; the claim adds
// it to the player's known stones. Scans every step (key 51) until claimed. TargetMap is its name, unique
// among travel stones. Record version 1 (the claimed flag only in save games).
class CGdAspectTravelStone : public CGdAspect {
public:
    static constexpr uint8_t kVersion = 1;
    static constexpr uint32_t kScanKey = 51;
    static constexpr float kClaimDistance = 14.0f;
    static constexpr float kFightRadius = 15.0f;

    // Unclaimed and scanning.
    explicit CGdAspectTravelStone(CGdEntity& owner);
    // Read from a map it starts scanning; a save game brings its events back with the aspect. Throws
    // std::runtime_error "CGdAspectTravelStone: map-file wrong version!" (mode 1) or "CGdAspectTravelStone:
    // save-file wrong version!" on another version, and the stream's errors.
    CGdAspectTravelStone(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    ~CGdAspectTravelStone() override;

    // The claim scan over the human players.
    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    // Marks the stone claimed and stops its events; a given player gets it in its travel-stone list and
    // its listeners hear of it.
    void Claim(CGdPlayerBase* player);
    bool IsClaimed() const { return m_Claimed != 0; }

    // Appends "Z" while any travel stone (this one too) has the name, ignoring case.
    void SetTargetMap(const std::string& name);
    void SetUITag(const std::string& text) { m_UITag = text; }
    void SetUITagHeader(const std::string& text) { m_UITagHeader = text; }
    std::string GetTargetMap() const { return m_TargetMap; }
    std::string GetUITag() const { return m_UITag; }
    std::string GetUITagHeader() const { return m_UITagHeader; }

private:
    int32_t m_Claimed = 0;
    std::string m_TargetMap;
    std::string m_UITagHeader;
    std::string m_UITag;
};
