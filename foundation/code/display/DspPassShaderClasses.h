/*
 * Gives access to the shader descriptions that the pass handlers build their shaders from. An
 * accessor returns a reference to one shared object, made on the first call.
 */
#pragma once

#include "DspGeneratedShader.h"

// The shader classes of the pass handlers (shadow map, flat shade, normals, debug views).
namespace DspPassShaderClasses {
const SDspShaderClass& PS_DebugStandard();
const SDspShaderClass& PS_DebugUV();
const SDspShaderClass& VS_DebugStandard();
const SDspShaderClass& VS_DebugUV();
const SDspShaderClass& VS_DebugNormals();
const SDspShaderClass& VS_DebugPixelNormals();
const SDspShaderClass& VS_DebugBoneIndices();
const SDspShaderClass& VS_DebugBoneWeights();
const SDspShaderClass& PS_StdRenderToShadowmap();
// Use with VS_StdRenderToShadowmap_Mask: the plain vertex class writes 0 for the texture
// coordinates that the alpha test here samples with.
const SDspShaderClass& PS_StdRenderToShadowmap_Mask();
const SDspShaderClass& VS_StdRenderToShadowmap();
const SDspShaderClass& VS_StdRenderToShadowmap_Mask();
const SDspShaderClass& PS_Avatar_Shade();
const SDspShaderClass& VS_Avatar_Shade();
const SDspShaderClass& PS_Flatshade();
const SDspShaderClass& PS_Flatshade_Mask();
const SDspShaderClass& VS_Flatshade();
}  // namespace DspPassShaderClasses
