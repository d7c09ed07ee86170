#pragma once

#include <cstdint>

class CGdWorld;
struct CGeoHeightFieldHit;
struct CGeoRay;

// The visualisation's side of the terrain. Until the terrain display exists it answers ray tests against the
// world's height field and keeps the settings the root gives it (grass, texture anisotropy, debug mode, a
// texture refresh count), drawing nothing. The world is not owned and outlives the terrain visual.
class CVisTerrain {
public:
    CVisTerrain(CGdWorld& world, bool grass);
    ~CVisTerrain();
    CVisTerrain(const CVisTerrain&) = delete;
    CVisTerrain& operator=(const CVisTerrain&) = delete;

    // The world ray (origin, origin + direction) against the height field, cells tested exactly: the hit
    // flag, its cell and point.
    CGeoHeightFieldHit IntersectRay(const CGeoRay& ray) const;

    void SetGrassEnabled(bool on) { m_Grass = on; }
    bool IsGrassEnabled() const { return m_Grass; }
    void SetTextureAnisotropy(int value) { m_Anisotropy = value; }
    int GetTextureAnisotropy() const { return m_Anisotropy; }
    void SetDebugMode(int mode) { m_DebugMode = mode; }
    int GetDebugMode() const { return m_DebugMode; }
    // The terrain textures are loaded again (anisotropy or transition display changed).
    void RefreshTextures() { ++m_TextureRefreshes; }
    std::uint32_t GetTextureRefreshCount() const { return m_TextureRefreshes; }

    CGdWorld& GetWorld() const { return m_World; }

private:
    CGdWorld& m_World;
    bool m_Grass;
    int m_Anisotropy = 0;
    int m_DebugMode = 0;
    std::uint32_t m_TextureRefreshes = 0;
};
