#pragma once

#include <cstdint>

class CDrwNode;
class CFxNodeMaster;

// What the visuals ask of the visualisation's sound. Until the visualisation sound exists the installed
// object is the silent one. GUI thread only.
class IVisSound {
public:
    // The event code effect visuals hand over with their effect sounds ("fxfx").
    static constexpr std::uint32_t kEffectEvent = 0x66786678;

    virtual ~IVisSound() = default;
    // Starts the sound the effect carries at the node.
    virtual void PlayEffectSound(std::uint32_t eventCode, CFxNodeMaster& effect, CDrwNode& node) = 0;

    // Not owned; null installs the silent object.
    static void Set(IVisSound* sound);
    static IVisSound& Get();
};

// Plays nothing.
class CVisSoundSilent : public IVisSound {
public:
    void PlayEffectSound(std::uint32_t, CFxNodeMaster&, CDrwNode&) override {}
};
