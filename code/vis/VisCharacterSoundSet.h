#pragma once

#include <memory>
#include <string>

#include "MatVector3.h"

// The character sounds of a unit: footsteps and cue sounds that follow the phase of the animation that
// plays. The animation system selects the entry of each animation it starts and updates the set once per
// frame. Until the visualisation sound exists every set is the null object, which plays nothing.
class CVisCharacterSoundSet {
public:
    virtual ~CVisCharacterSoundSet() = default;
    // Selects the entry of an animation file for the cues that follow.
    virtual void SetAnimation(const std::string& animationFile) = 0;
    // Starts the cue cursor of the selected entry again.
    virtual void ResetCursor() = 0;
    // Plays the cues whose phase position has just been passed; restarts the cursor when the phase wraps.
    virtual void Update(float phase, const CMatVector3& position) = 0;
};

// Plays nothing.
class CVisCharacterSoundSetNull : public CVisCharacterSoundSet {
public:
    void SetAnimation(const std::string&) override {}
    void ResetCursor() override {}
    void Update(float, const CMatVector3&) override {}
};

// Makes the set of a sound-set name; the default makes the null object.
using VisCharacterSoundSetFactory = std::unique_ptr<CVisCharacterSoundSet> (*)(const std::string& soundSetName);
// Installs a factory (null: the default) and returns the previous one.
VisCharacterSoundSetFactory VisSetCharacterSoundSetFactory(VisCharacterSoundSetFactory factory);
std::unique_ptr<CVisCharacterSoundSet> VisMakeCharacterSoundSet(const std::string& soundSetName);
