#pragma once

#include <string>
#include <vector>

#include "DspGeneratedShader.h"

// GLSL pieces the water programs share with the rushing-water programs.

// The pixel prologue: the vertex outputs as inputs and samplers s0 to s<stageCount − 1>; stages whose digit is in
// `cubeStages` are cube samplers (read with Cube), the others 2D (read with Tex).
std::string MtlWaterPixelPrologue(const std::string& cubeStages, int stageCount = 4);
// A pixel class of that prologue and `body`.
SDspShaderClass MtlWaterPixelClass(const std::string& cubeStages, int stageCount, const std::string& body,
                                   std::vector<std::string> names, std::vector<SDspShaderVariant> variants);

// WaveTerms(P4, C, D): for the four waves of R_Wave0..R_Wave3 at P4 = (point, time), C the cosine polynomial and
// D its derivative; Fresnel(toCamera, n) = 0.95·(1 − toCamera·n)⁴ + 0.05.
const char* MtlWaveTermsGlsl();

// Ripples(rippleMix, extinction) over the ripple map R_RippleMap: sets gN (the normal (vT0.x, vT0.z, vT0.y)
// bumped by the two ripple samples at vT2), gV (normalised vT1, camera to point), gF (Fresnel) and gT
// (2^(min(vT0.w, 0) · extinction)).
const char* MtlRipplesGlsl();
