#pragma once

#include "MatMatrix43.h"

class CSonoSoundSystem;

// The 3D listener's transform (rows: side, up, facing; then the position), passed on to the sound library.
class CSonoListener {
public:
    // Identity at the origin.
    explicit CSonoListener(CSonoSoundSystem* root) : m_Root(root) {}

    // Stores the transform and sends position and orientation (facing = row 2, up = row 1), but only while
    // some 3D channel is free: with every 3D channel busy the listener keeps its last transform.
    void Set(const CMatMatrix43& transform);
    const CMatMatrix43& GetTransform() const { return m_Transform; }

private:
    CMatMatrix43 m_Transform;
    CSonoSoundSystem* m_Root;
};
