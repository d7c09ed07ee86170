#include <algorithm>

#include "DspBaseMain.h"
#include "DspBaseTextures.h"
#include "EdCameraManager.h"
#include "EdGameWidget.h"
#include "EdImpostorCapture.h"
#include "TrnMain.h"
#include "VisCameraController.h"
#include "VisMain.h"
#include "VisTerrain.h"

namespace {
// Sky, clouds and sky dome (bits 16 to 18 of the first switch word): a backdrop
// is captured against an empty background.
constexpr std::uint8_t kSkySwitches = 0x07;
}  // namespace

void CEdGameWidget::CreateImpostor(unsigned width, unsigned height, const std::string& path) {
    CVisMain* visualisation = GetVisMain();
    CEdCameraManager* cameras = GetCameraManager();
    CEdImpostorCapture::SServices services;
    services.textures = DspGetTextures();
    services.render = [visualisation, cameras](const CVisMain::SScreenshotRequest& request) {
        if (cameras) cameras->RenderRequest(visualisation, request);
    };
    services.updateTerrainLighting = [visualisation] {
        if (visualisation && visualisation->GetTerrain()) visualisation->GetTerrain()->GetMain().UpdateAll();
    };
    services.applyEnvironment = [visualisation] {
        if (visualisation) visualisation->UploadLighting();
    };

    CVisMain::SScreenshotRequest common;
    CMatMatrix33 orientation;
    if (cameras && cameras->GetCurrentController()) {
        common.camera = cameras->GetCurrentController();
        orientation = common.camera->GetTransform().GetRotation();
    }
    if (CDspBaseMain* display = DspGetDisplay()) common.displayOptions = display->GetDisplayParameters();
    if (visualisation) std::copy(visualisation->GetPassSwitches(), visualisation->GetPassSwitches() + 5, common.passSwitches);
    common.passSwitches[2] &= static_cast<std::uint8_t>(~kSkySwitches);

    struct SEmit {
        CEdGameWidget& widget;
        ~SEmit() { emit widget.SigNewImpostor(); }
    } emitAtEnd{*this};
    // Without a map there is no camera to render through: the capture still runs its clean-up.
    CEdImpostorCapture(std::move(services)).Run(width, height, common.camera ? path : std::string(), common, orientation);
}
