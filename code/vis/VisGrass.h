#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "BaseRegistration.h"
#include "VisNode.h"
#include "VisTerrain.h"

class CGdGrass;
class CGdWorld;
class CPlnGrassNode;
class CTrnMain;
struct SPlnGrassParameters;

// The grass visual of the shown map as the editor's grass edits reach it: the terrain visual installs it
// while it shows grass and removes it when the visual goes. Without a shown map none is installed: Find
// answers null and the edits have nothing to refresh. GUI thread only.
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

// The grass of the shown map: one grass node per layer of the world's grass data (children of this node, deleted
// with it), kept in step with the layers' records. Lives in the scene's spatial tree over the world's box while it
// exists and is the installed IVisGrass meanwhile. The scene, terrain and world are not owned and outlive it.
// GUI thread only.
class CVisGrass : public CVisNode, public IVisGrassVisual {
public:
    static constexpr std::uint32_t kLayerCount = 3;
    // The visual's fades; the map's records never set them. Grass ends at the window's edge (±84 units), where the
    // alpha is still about 0.44, and is fully visible up to 2 · 95 − 120 = 70.
    static constexpr float kFadeStart = 95.0f;
    static constexpr float kFadeEnd = 120.0f;

    CVisGrass(IDrwScene* scene, CTrnMain* terrain, CGdWorld& world);
    ~CVisGrass() override;

    // The three layers follow the camera, in order.
    using CVisNode::Update;
    void Update(const CMatMatrix43& camera) override;
    // Takes over the three layers' records; a layer whose blade count changed rebuilds its blade templates.
    void RefreshLayers();
    // Refreshes the records, then rebuilds every sector of the layer. Precondition: index < 3.
    void RebuildLayer(std::uint32_t index);
    void RebuildAll() override;
    // Makes the layer's node anew (its texture read again), then its templates. Precondition: index < 3.
    void RecreateLayer(std::uint32_t index);
    void SetVisible(bool on) override { CVisNodeBase::SetVisible(on); }

    CPlnGrassNode* GetLayer(std::uint32_t index) const { return m_Layers[index]; }
    // The parameter block a layer record gives.
    static SPlnGrassParameters ParametersOf(const CGdGrass& grass, std::uint32_t index);

private:
    // What the editor's grass edits reach: a new texture makes the layer anew, other changes rebuild everything.
    class CEditorSeam : public IVisGrass {
    public:
        explicit CEditorSeam(CVisGrass& owner) : m_Owner(owner) {}
        void RebuildLayer(uint32_t layer) override;
        void RefreshLayers() override { m_Owner.RebuildAll(); }

    private:
        CVisGrass& m_Owner;
    };

    CPlnGrassNode* MakeLayer(std::uint32_t index);

    CTrnMain* m_Terrain;
    CGdGrass& m_Grass;
    std::array<CPlnGrassNode*, kLayerCount> m_Layers{};  // children, owned through the node tree
    CEditorSeam m_Seam{*this};
    CBaseRegistration m_TreeEntry;
};
