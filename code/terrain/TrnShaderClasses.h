#pragma once

#include <string>

struct SDspShaderClass;

// The variant tables and GLSL of the terrain's own shader classes (every variant has key 0). The display owns one
// object of each class (TrnShaders.h) and activates them itself.
namespace TrnShaderClasses {
const SDspShaderClass& PS_Terrain();
const SDspShaderClass& PS_TerrainFlat();
const SDspShaderClass& PS_TerrainLOD();
const SDspShaderClass& PS_TerrainLightMap();
const SDspShaderClass& PS_TerrainWire();
const SDspShaderClass& PS_TerrainLight();
// The 1.4 program of CShdPS_TerrainLight (screened light terms), same parameters and maps.
const SDspShaderClass& PS_TerrainLightScreen();
const SDspShaderClass& PS_TerrainFog();
const SDspShaderClass& PS_TerrainShowTransition();
const SDspShaderClass& PS_TerrainSPN();
const SDspShaderClass& PS_TerrainSPN_Shadowmap1x1();
const SDspShaderClass& PS_TerrainSPN_ShadowmapIrregular();
const SDspShaderClass& PS_TerrainSPF();
const SDspShaderClass& PS_TerrainSPF_Shadowmap1x1();
const SDspShaderClass& PS_TerrainSPF_ShadowmapIrregular();

const SDspShaderClass& VS_Terrain();
const SDspShaderClass& VS_TerrainFlat();
const SDspShaderClass& VS_TerrainLOD();
const SDspShaderClass& VS_TerrainRtsm();
const SDspShaderClass& VS_TerrainLODRtsm();
const SDspShaderClass& VS_TerrainLight();
const SDspShaderClass& VS_TerrainLightLOD();
const SDspShaderClass& VS_TerrainFog();
const SDspShaderClass& VS_TerrainFogLOD();
const SDspShaderClass& VS_TerrainLightMap();
const SDspShaderClass& VS_TerrainSPN();
const SDspShaderClass& VS_TerrainSPF();

// GLSL in front of every terrain pixel class: the vertex outputs as inputs and samplers s0 to s8 reached by stage
// (Tex); the stage R_SkyCube, when the variant places one, is a cube sampler reached through Sky, and the stage
// R_Volume a volume sampler reached through Volume.
const std::string& PixelShaderCommon();
}  // namespace TrnShaderClasses
