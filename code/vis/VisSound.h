#pragma once

#include <cstdint>
#include <string>

#include "MatVector3.h"

class CDrwNode;
class CFxNodeMaster;

// How a 3D sound plays: distances, loop count, volume scale, rate and mode.
struct SVisSound3d {
    float maxDistance = 80.0f;
    float minDistance = 4.0f;
    int loops = 1;
    float volume = 1.0f;
    float rate = 1.0f;
    int mode = 2;
};

// What the visuals ask of the visualisation's sound. Until the visualisation sound exists the installed
// object is the silent one. GUI thread only.
class IVisSound {
public:
    // The event code effect visuals hand over with their effect sounds ("fxfx").
    static constexpr std::uint32_t kEffectEvent = 0x66786678;

    virtual ~IVisSound() = default;
    // Starts the sound the effect carries at the node.
    virtual void PlayEffectSound(std::uint32_t eventCode, CFxNodeMaster& effect, CDrwNode& node) = 0;
    // A sound file of the group, not placed in the world, played `count` times.
    virtual void Play2d(const std::string& /*file*/, std::uint32_t /*group*/, int /*count*/) {}
    // A sound file of the group at a world position.
    virtual void Play3d(const std::string& /*file*/, std::uint32_t /*group*/, const CMatVector3& /*position*/,
                        const SVisSound3d& /*how*/) {}
    virtual bool IsInHearingRange(const CMatVector3& /*position*/) const { return false; }
    // A positioned sound hung under the node (which owns it): heard within maxDistance, played `loops`
    // times (0: endless).
    virtual void AddSoundSphere(CDrwNode& /*node*/, const std::string& /*file*/, std::uint32_t /*code*/,
                                float /*maxDistance*/, float /*minDistance*/, int /*loops*/) {}
    // The weapon sound of a hit: the set byte of the hit and the attacker's action.
    virtual void PlayWeaponSound(const CMatVector3& /*position*/, std::uint8_t /*set*/, std::uint32_t /*action*/) {}

    // Not owned; null installs the silent object.
    static void Set(IVisSound* sound);
    static IVisSound& Get();
};

// Plays nothing.
class CVisSoundSilent : public IVisSound {
public:
    void PlayEffectSound(std::uint32_t, CFxNodeMaster&, CDrwNode&) override {}
};
