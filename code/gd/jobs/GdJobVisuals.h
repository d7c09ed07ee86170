#pragma once

#include <string>

class CGdEntityRef;

// What the jobs and commands need of the visualisation, which is not built into the game logic yet. Reached
// through Get(); Set(service) installs the built one (not owned), Set(nullptr) the null object, which plays
// nothing.
class IGdJobVisuals {
public:
    virtual ~IGdJobVisuals() = default;
    // Plays the effect file between the visual nodes of two entities; nothing when either node is missing
    // (an empty reference has none).
    virtual void PlayEffect(const CGdEntityRef& from, const CGdEntityRef& to, const std::string& file) = 0;
    // The process-wide free-steering switch that the avatar's visual node sets and clears: while it is
    // non-zero a keyboard-steered figure goes exactly where it is sent, without collision tests. Off in the
    // null object.
    virtual uint32_t GetFreeSteering() const { return 0; }

    static IGdJobVisuals& Get();
    static void Set(IGdJobVisuals* service);
};
