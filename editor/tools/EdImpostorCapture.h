#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "MatMatrix33.h"
#include "VisMain.h"

class CDspBaseTextures;

// The backdrop capture behind CEdGameWidget::CreateImpostor: 44 offscreen renders of the current view (colour,
// 42 single-light passes, depth) combined into a colour-and-depth and a spherical-harmonic lighting texture,
// written as B + "_color_depth.tga" and B + "_sh4.tga" (B from EdImpostor::BaseName). The view's services come
// in as callbacks so the capture runs the same way with a test renderer. GUI thread only.
class CEdImpostorCapture {
public:
    using FRender = std::function<void(const CVisMain::SScreenshotRequest& request)>;
    using FStep = std::function<void()>;

    struct SServices {
        // Pixel buffers; null makes every load fail (nothing but the colour pass runs).
        CDspBaseTextures* textures = nullptr;
        // One offscreen render into request.fileName.
        FRender render;
        // The terrain recomputes its lighting (the occlusion switch is read there).
        FStep updateTerrainLighting;
        // The visualisation's own sky and light back after the passes.
        FStep applyEnvironment;
    };

    // The options every pass uses: shadows and high quality on, fog off, bit 9 on.
    static constexpr std::uint32_t kFeaturesOn = 0x20D;
    static constexpr std::uint32_t kFeaturesOff = 0x72;
    static constexpr float kViewDistance = 3000.0f;

    explicit CEdImpostorCapture(SServices services) : m_Services(std::move(services)) {}

    // `common` carries the controller, the display options and the pass switches as the view has them now;
    // `orientation` is the controller's rotation that turns the light table into view space. Sizes are powers
    // of two up to 1024, or multiples of 1024 up to 2048. A picture that cannot be loaded, created or locked
    // (or comes back in another size) ends the passes there: what was written stays. The clean-up (switch off,
    // terrain and environment again) always runs. Exceptions of the render and the file writes pass out after
    // the clean-up.
    void Run(std::uint32_t width, std::uint32_t height, const std::string& path,
             CVisMain::SScreenshotRequest common, const CMatMatrix33& orientation);

    // The display options of every pass from the display's current ones.
    static CDspDisplayParameters CaptureOptions(CDspDisplayParameters current);

private:
    bool Passes(std::uint32_t width, std::uint32_t height, const std::string& path,
                CVisMain::SScreenshotRequest& request, const CMatMatrix33& orientation);

    SServices m_Services;
};
