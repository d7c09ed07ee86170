#pragma once

#include <cstdint>

// The grass visual of the shown map as the editor's grass edits reach it: the terrain visual installs it
// while it shows grass and removes it when the visual goes. None is installed until the grass visual
// exists, so Find answers null and the edits have nothing to refresh. GUI thread only.
class IVisGrass {
public:
    virtual ~IVisGrass() = default;
    // Makes the layer's grass node anew from its record (its texture is read again), then takes over the
    // parameters of all layers.
    virtual void RebuildLayer(uint32_t layer) = 0;
    // Takes over the parameters of all three layers and rebuilds their geometry.
    virtual void RefreshLayers() = 0;

    // The installed grass visual, or null.
    static IVisGrass* Find() { return s_Grass; }
    // Not owned; null removes it.
    static void Set(IVisGrass* grass) { s_Grass = grass; }

private:
    static inline IVisGrass* s_Grass = nullptr;
};
