#pragma once

class CDrwRenderContext;
class CDspTexture;

// The scene's linear depth as the soft particles read it: the scene targets' "Depthmap" texture and the scale
// and offset its view writes depth with (stored = distance along the view × scale + offset). Without scene
// targets or a depth view: no texture, scale and offset 0.
struct SPtlSceneDepth {
    const CDspTexture* texture = nullptr;
    float scale = 0.0f;
    float offset = 0.0f;
};
SPtlSceneDepth PtlGetSceneDepth(const CDrwRenderContext& context);
