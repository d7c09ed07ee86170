#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DspGeneratedShader.h"

class CDspGeneratedShader;
class CDspGeneratedVertexShader;
class CDspTexture;
class CDspView;
class CDrwRenderContext;

// Helpers the material handlers share: the handlers' shader level, constant writes and texture binds through the
// active variant's register map, and the GLSL pieces their shader classes are built from. GUI thread only.

// 1 below pixel-shader version 2.0, else 2 (1 without a display).
std::uint32_t DspHandlerShaderLevel();

// Writes four floats to the vertex (or pixel) register of map entry `entry` of the shader's current map; an
// entry of −1, beyond the map or without a map writes nothing.
void DspWriteVertexEntry(const CDspGeneratedShader& shader, std::uint32_t entry, const float value[4],
                         std::uint32_t count = 1);
void DspWritePixelEntry(const CDspGeneratedShader& shader, std::uint32_t entry, const float value[4]);
// The texture's handle (−1 for none) into the sampler slot of map entry `entry`, flagging the slot when it
// changes; −1 entries bind nothing.
void DspBindTextureEntry(const CDspGeneratedShader& shader, std::uint32_t entry, const CDspTexture* texture);
void DspBindHandleEntry(const CDspGeneratedShader& shader, std::uint32_t entry, std::int32_t handle);

// Shadows are drawn when the display grants both shadow features (4 and 8) and the context has a shadow texture.
bool DspShadowsOn(const CDrwRenderContext& context);
// The display's shadow-map quality (0 without a display).
std::int32_t DspShadowMapQuality();
// The view's glow offset when its glow switch is on, else `otherwise`.
float DspGlowOffsetOr(const CDspView& view, float otherwise);

// The colour O (colour factor × second factor) and the in-scattering S of the context.
void DspContextColor(const CDrwRenderContext& context, float out[4]);
void DspContextInScattering(const CDrwRenderContext& context, float out[4]);

// GLSL put in front of every vertex class: the inputs, the outputs every pixel class may read (vT0 to vT7,
// vD0, vD1; zeroed by InitOutputs), and the shared vertex part (StdTransform: world rows vc0–vc2, view-projection
// vc3–vc6, eye vc7, normal scale vc8.x, skinning through R_Bones when SKINNED) with the lighting terms.
const std::string& DspVertexShaderCommon();
// GLSL put in front of every pixel class: samplers s0 to s3 reached by stage number (Tex), the outputs of the
// vertex part as inputs, and the glow alpha (GlowAlpha through R_Glow0/R_Glow1 when both are placed).
const std::string& DspPixelShaderCommon();
// A pixel prologue over `stageCount` stages whose sampler kinds follow the variant's map: the vertex outputs as
// inputs; the stage placed by R_SkyCube is a cube sampler (read with Sky), the one placed by R_Volume a volume
// sampler (read with Volume), every other stage a 2D sampler (read with Tex).
std::string DspStagePixelPrologue(int stageCount);
// Keeps a composed class source for the life of the process (shader tables point at their source).
const char* DspKeepShaderSource(std::string source);
// Activates the key-0 variant of a vertex class without features (never skinned or lit); nothing is written.
void DspActivateWithoutFeatures(CDspGeneratedVertexShader& shader);
// A shader class table from its body (put after the vertex part or the pixel prologue), its parameter names and
// variants; `skinningEntry` is the map entry of the bone matrices (−1 without skinning).
SDspShaderClass DspVertexClass(const std::string& body, std::vector<std::string> parameters,
                               std::vector<SDspShaderVariant> variants, std::int32_t skinningEntry);
SDspShaderClass DspPixelClass(const std::string& body, std::vector<std::string> parameters,
                              std::vector<SDspShaderVariant> variants);

// `_` in a variant's map: a parameter the variant does not place (tables take it with a using-declaration).
namespace DspShaderMap {
inline constexpr std::int32_t _ = -1;
}
