#pragma once

#include "DspDisplayServices.h"
#include "DspMaterial.h"
#include "DspStdMaterials.h"

// The installed defaults of the handler seams: each call goes to the singleton handler of its kind, created on
// first use.

// The standard kinds' colour passes ("Standard", "SingleColor", "MonoColor", "VertexColor", "Textured", "Font",
// "Debug").
IDspStdMaterialHandlers& DspStdMaterialHandlerSet();
// The shadow-map, flat-shade and normals passes ("StdRenderToShadowmap", "Flatshade", "StdRenderNormals").
IDspPassMaterialHandlers& DspPassMaterialHandlerSet();
// The display's shadow-map pixel shaders (the "StdRenderToShadowmap" handler's two pixel classes).
IDspShadowmapPass& DspShadowmapPassService();
