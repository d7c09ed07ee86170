#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "BaseRegistration.h"
#include "Config.h"
#include "GdWorldListener.h"
#include "MtlTerrainHaze.h"

class CDrwRenderContext;
class CDspView;
class CGdWorld;
class CTrnMain;
struct SGdCellRect;
struct CGeoHeightFieldHit;
struct CGeoRay;
struct CMatMatrix43;

// The grass visual the terrain visual owns: CVisGrass on the root's scene, or what a factory installed with
// CVisTerrain::SetGrassFactory makes (tests). Without a root there is no grass visual.
class IVisGrassVisual {
public:
    virtual ~IVisGrassVisual() = default;
    // Bit 0x1 of its draw-node flags.
    virtual void SetVisible(bool on) = 0;
    // Refreshes the layers' parameters and rebuilds every sector of the three layers.
    virtual void RebuildAll() = 0;
    // Every frame: the layers' windows follow the camera (its position in camera.t).
    virtual void Update(const CMatMatrix43& /*camera*/) {}
};
using VisGrassFactory = std::function<std::unique_ptr<IVisGrassVisual>(CGdWorld&)>;

// The visualisation's side of the terrain: owns the terrain main object built from the world's height field and
// types grid (with the fog-of-war grid and its texture), forwards the world's grid commits to it, answers ray
// tests against the height field and keeps the settings the root gives it (grass, texture anisotropy, debug
// mode, a texture refresh count). Listens to the world while it lives; the world is not owned and outlives the
// terrain visual. While it lives it is the rushing water's haze source.
class CVisTerrain : public CGdWorldListener, public CConfigListener, public IMtlTerrainHaze {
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

    // The grass option: on creates the grass visual when there is none and shows it; off hides an existing one.
    void ShowGrass(bool on);
    bool IsGrassEnabled() const { return m_Grass; }
    IVisGrassVisual* GetGrass() const { return m_GrassVisual.get(); }
    // A maker of grass visuals in place of CVisGrass (empty: CVisGrass).
    static void SetGrassFactory(VisGrassFactory factory);

    // Draws the terrain into the view with the terrain's render context (the frame fills its light rows and
    // lighting pointer).
    void Render(CDspView& view);
    // The terrain's depth into a depth-texture view.
    void RenderDepth(CDspView& view);
    CDrwRenderContext& GetRenderContext() { return *m_Context; }
    // Option word 8: the layer transitions are shown instead of the layer textures on near terrain.
    void SetShowTransitions(int value);
    // Option word 9: the terrain's specular highlight (off at 0).
    void SetTerrainSpecular(int value);
    int GetTerrainSpecular() const;
    // Option word 7 of the terrain, applied to every layer texture.
    void SetTextureAnisotropy(int value);
    int GetTextureAnisotropy() const { return m_Anisotropy; }
    // The terrain's draw mode (option word 6: 0 solid, 1 wireframe overlay, 2 both), anisotropy re-applied.
    void SetDebugMode(int mode);
    int GetDebugMode() const { return m_DebugMode; }
    // The terrain textures are loaded again (anisotropy or transition display changed).
    void RefreshTextures() { ++m_TextureRefreshes; }
    std::uint32_t GetTextureRefreshCount() const { return m_TextureRefreshes; }

    CGdWorld& GetWorld() const { return m_World; }
    CTrnMain& GetMain() const { return *m_Main; }

    // The world's texture entry for the layer goes to the texture maps (search prefix from its directory); the far
    // sectors' baked textures are redrawn.
    void OnTextureChanged(CGdWorld* world, uint32_t layer) override;
    // A commit with types changed also changed heights: textures, then heights; otherwise heights only.
    void OnGridChanged(CGdWorld* world, const SGdCellRect& rect, uint32_t typesChanged) override;
    // "VisTerrain" / "OptionNearSectorDistance2" re-creates the terrain's near buffers at once.
    void OnConfigChanged(const std::string& section, const std::string& key, CConfigValue value) override;
    // The buffers and targets come back through the display's reset; the cached sector textures and the
    // sun-shadow planes do not.
    void OnDeviceReset();
    // The terrain's haze vectors (the frame writes them with the terrain lighting).
    const float* GetHazeVectors() const override;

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
    std::unique_ptr<IVisGrassVisual> MakeGrass();

    CGdWorld& m_World;
    std::unique_ptr<CDrwRenderContext> m_Context;
    std::unique_ptr<CTrnMain> m_Main;
    std::unique_ptr<IVisGrassVisual> m_GrassVisual;
    bool m_Grass;
    int m_Anisotropy = 0;
    int m_DebugMode = 0;
    std::uint32_t m_TextureRefreshes = 0;
    // Last: a constructor that throws after registering takes the entries out before the rest goes.
    CBaseRegistration m_ConfigListening;
    CBaseRegistration m_WorldListening;
};
