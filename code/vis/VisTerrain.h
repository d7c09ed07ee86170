#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Config.h"
#include "GdWorldListener.h"

class CGdWorld;
class CTrnMain;
struct SGdCellRect;
struct CGeoHeightFieldHit;
struct CGeoRay;

// The visualisation's side of the terrain: owns the terrain main object built from the world's height field and
// types grid (with the fog-of-war grid and its texture), forwards the world's grid commits to it, answers ray
// tests against the height field and keeps the settings the root gives it (grass, texture anisotropy, debug
// mode, a texture refresh count). Listens to the world while it lives; the world is not owned and outlives the
// terrain visual.
class CVisTerrain : public CGdWorldListener, public CConfigListener {
public:
    // Builds the terrain from the world (view distance 800, the configured near-sector range) and listens to
    // the world and the configuration.
    CVisTerrain(CGdWorld& world, bool grass);
    ~CVisTerrain() override;
    CVisTerrain(const CVisTerrain&) = delete;
    CVisTerrain& operator=(const CVisTerrain&) = delete;

    // The world ray (origin, origin + direction) against the height field, cells tested exactly: the hit
    // flag, its cell and point.
    CGeoHeightFieldHit IntersectRay(const CGeoRay& ray) const;

    void SetGrassEnabled(bool on) { m_Grass = on; }
    bool IsGrassEnabled() const { return m_Grass; }
    // Option word 7 of the terrain, applied to every layer texture.
    void SetTextureAnisotropy(int value);
    int GetTextureAnisotropy() const { return m_Anisotropy; }
    void SetDebugMode(int mode) { m_DebugMode = mode; }
    int GetDebugMode() const { return m_DebugMode; }
    // The terrain textures are loaded again (anisotropy or transition display changed).
    void RefreshTextures() { ++m_TextureRefreshes; }
    std::uint32_t GetTextureRefreshCount() const { return m_TextureRefreshes; }

    CGdWorld& GetWorld() const { return m_World; }
    CTrnMain& GetMain() const { return *m_Main; }

    // A commit with types changed also changed heights: textures, then heights; otherwise heights only.
    void OnGridChanged(CGdWorld* world, const SGdCellRect& rect, uint32_t typesChanged) override;
    // "VisTerrain" / "OptionNearSectorDistance2" re-creates the terrain's near buffers at once.
    void OnConfigChanged(const std::string& section, const std::string& key, CConfigValue value) override;
    // The buffers and targets come back through the display's reset; the cached sector textures and the
    // sun-shadow planes do not.
    void OnDeviceReset();

    // The layer file of a world texture name: for each data root "base", "addon1", "addon2", "mod" and each
    // extension ".tga", ".dds", ".jpg", the name itself when it holds "gfx", else root + "/gfx/terrain/" + name;
    // the first that exists wins. → the search prefix root + "/gfx/terrain/" + the name's directory, or nothing.
    static std::optional<std::string> ResolveTexture(const std::string& name,
                                                     const std::function<bool(const std::string&)>& exists);
    // Resolves and loads the 32 layer textures. A missing one shows "Texture not found" and loads the previous
    // layer's name (layer 1's for layer 0) into the texture maps only, so the world keeps its own name.
    void LoadLayerTextures(const std::function<bool(const std::string&)>& exists);

    static constexpr float kDefaultNearSectorDistance = 120.0f;
    static constexpr float kViewDistance = 800.0f;

private:
    void ApplyDetailRange();

    CGdWorld& m_World;
    std::unique_ptr<CTrnMain> m_Main;
    bool m_Grass;
    int m_Anisotropy = 0;
    int m_DebugMode = 0;
    std::uint32_t m_TextureRefreshes = 0;
};
