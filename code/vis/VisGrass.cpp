/*
 * Builds one grass node per layer from the world's grass data and keeps those nodes in step with
 * it. Records flow one way: ParametersOf turns a layer record into a parameter block, and
 * RefreshLayers copies that block into the node's material. The rebuild methods pair this refresh
 * with new geometry or new templates. Edits arrive through the installed seam, which recreates a
 * single layer or rebuilds all of them. The nodes must exist before a refresh, because it writes
 * into their materials.
 */
#include "VisGrass.h"

#include "GdGrass.h"
#include "GdWorld.h"
#include "IDrwScene.h"
#include "PlnGrassNode.h"
#include "SceDAQ.h"

namespace {
constexpr std::uint32_t kGrassNodeList = 0;
constexpr float kBoxInset = 0.01f;
}  // namespace

CVisGrass::CVisGrass(IDrwScene* scene, CTrnMain* terrain, CGdWorld& world)
    : CVisNode(scene, nullptr), m_Terrain(terrain), m_Grass(world.GetGrass()) {
    for (std::uint32_t i = 0; i < kLayerCount; ++i) m_Layers[i] = MakeLayer(i);
    if (scene) {
        CGeoAABox box = world.GetWorldBox();
        // Pulls the box in by 0.01 on all sides: an edge from 0 to 256 is registered as 0.01 to
        // 255.99.
        box.min = box.min + CMatVector3(kBoxInset, kBoxInset, kBoxInset);
        box.max = box.max - CMatVector3(kBoxInset, kBoxInset, kBoxInset);
        scene->GetDAQ().AddElement(m_TreeEntry, this, kGrassNodeList, box);
    }
    RefreshLayers();
    for (CPlnGrassNode* layer : m_Layers) layer->RebuildAll();
    SetTransform(CMatMatrix43());
    for (CPlnGrassNode* layer : m_Layers) layer->RebuildTemplates();
    SetFlags(GetFlags() & ~std::uint32_t(FlagSmallCulling));
    // Installed last, so an edit arriving through Find meets three finished layers.
    IVisGrass::Set(&m_Seam);
}

CVisGrass::~CVisGrass() {
    // Another grass visual may have been installed since; clearing without this test would remove
    // that one.
    if (IVisGrass::Find() == &m_Seam) IVisGrass::Set(nullptr);
    m_TreeEntry.Undo();
}

CPlnGrassNode* CVisGrass::MakeLayer(std::uint32_t index) {
    CGdGrass::CDensityMap& density = m_Grass.GetDensityMap(index);
    const CGdBitGrid& mask = m_Grass.GetStencil();
    // The child is owned by this node from here.
    return new CPlnGrassNode(m_Terrain, m_Grass.GetLayer(index).BladeTextureFilename,
                             SPlnDensityMap{density.GetData().data(), density.GetWidth(), density.GetHeight()},
                             SPlnGrassMask{mask.GetWords().data(), mask.GetWidth(), mask.GetHeight()}, GetScene(),
                             std::make_unique<CDrwNodeLinkDefault>(this, CMatVector3()));
}

SPlnGrassParameters CVisGrass::ParametersOf(const CGdGrass& grass, std::uint32_t index) {
    const CGdGrass::SGrassLayer layer = grass.GetLayer(index);
    SPlnGrassParameters p;
    p.bladesPerSector = static_cast<std::int32_t>(layer.MaxGrassCount);
    p.bladeWidth = layer.Width;
    p.bladeHeight = layer.HeightScale;
    p.sizeVariation = layer.HeightVariance;
    p.windAmplitude = layer.WindWobbelRadius;
    p.windFrequency = layer.WindWobbelSpeed;
    p.fadeStart = kFadeStart;
    p.fadeEnd = kFadeEnd;
    p.fadeThird = layer.WindLuminanceModulator;
    p.colorVariation = layer.ColorVariance;
    p.brightnessEmpty = layer.LuminanceFactorMin;
    p.brightnessFull = layer.LuminanceFactorMax;
    p.baseColor = {layer.BladeColor.x, layer.BladeColor.y, layer.BladeColor.z};
    p.tipBladeShare = layer.BladeColorWeightUpper;
    p.footBladeShare = layer.BladeColorWeightLower;
    return p;
}

void CVisGrass::Update(const CMatMatrix43& camera) {
    for (CPlnGrassNode* layer : m_Layers) layer->Update(camera);
}

void CVisGrass::RefreshLayers() {
    for (std::uint32_t i = 0; i < kLayerCount; ++i) {
        const SPlnGrassParameters p = ParametersOf(m_Grass, i);
        SPlnGrassParameters& current = m_Layers[i]->GetMaterial().Parameters();
        // Must be compared before the assignment below. Afterwards both counts are equal and a
        // changed blade count would go unnoticed.
        const bool countChanged = p.bladesPerSector != current.bladesPerSector;
        current = p;
        if (countChanged) m_Layers[i]->RebuildTemplates();
    }
    SetTransform(CMatMatrix43());
}

void CVisGrass::RebuildLayer(std::uint32_t index) {
    // Refreshes all layers, so pending record changes of the other two are taken over as well.
    RefreshLayers();
    m_Layers[index]->RebuildAll();
    SetTransform(CMatMatrix43());
}

void CVisGrass::RebuildAll() {
    for (std::uint32_t i = 0; i < kLayerCount; ++i) RebuildLayer(i);
}

void CVisGrass::RecreateLayer(std::uint32_t index) {
    // From here until the next assignment the array holds a dangling pointer, so nothing that
    // walks m_Layers may run in between.
    delete m_Layers[index];
    m_Layers[index] = MakeLayer(index);
    RefreshLayers();
    // Called outright, because RefreshLayers rebuilds templates only when the record's blade count
    // differs from the one the new node started with.
    m_Layers[index]->RebuildTemplates();
    SetTransform(CMatMatrix43());
}

void CVisGrass::CEditorSeam::RebuildLayer(uint32_t layer) {
    // RecreateLayer indexes the array unchecked, so an index of 3 or more is dropped here.
    if (layer < kLayerCount) m_Owner.RecreateLayer(layer);
}
