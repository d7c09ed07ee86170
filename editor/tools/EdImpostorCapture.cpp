/*
 * Drives the renders of a backdrop and turns them into its two texture files. Run switches global
 * occlusion off, completes the request and calls Passes, which sends each render through a file
 * and reads it back in a CBuffer. The steps build on each other: the colour pass gives the albedo
 * the lighting passes are measured against, and the depth pass tells the final fill which pixels
 * are background. Whichever step fails, the clean-up in Run puts the switch, the terrain lighting
 * and the environment back.
 */
#include "EdImpostorCapture.h"

#include <algorithm>
#include <array>
#include <vector>

#include "DspBaseTextures.h"
#include "DspFormats.h"
#include "EdImpostorPixels.h"
#include "FsFileSystem.h"
#include "FsPath.h"
#include "TrnDisplay.h"

namespace {

// Request option bits the passes switch on top of the common ones.
constexpr std::uint32_t kCommonFlags = CVisMain::SHOT_DISPLAY_OPTIONS | CVisMain::SHOT_PASS_SWITCHES |
                                       CVisMain::SHOT_STORED_LIGHT | CVisMain::SHOT_FILTER_DISTANCE;
constexpr std::uint32_t kColourFlag = 0x20;
constexpr std::uint32_t kLightingFlag = 0x40;
constexpr std::uint32_t kDepthFlag = CVisMain::SHOT_DEPTH;

// Fills the request's twelve floats: the direction, three times `first`, six times `rest`. The
// colour pass uses 0 and 1, the lighting passes 1 and 0, so one group is off whenever the other is
// on.
void SetLight(CVisMain::SScreenshotRequest& request, const CMatVector3& direction, float first, float rest) {
    const float light[12] = {direction.x, direction.y, direction.z, first, first, first,
                             rest,        rest,        rest,        rest,  rest,  rest};
    std::copy(light, light + 12, request.light);
}

// A loaded (or created) pixel buffer, released when it goes; locked at most once.
class CBuffer {
public:
    // Takes over the handle; a negative one stands for a failed load or creation, and Lock then
    // returns null.
    CBuffer(CDspBaseTextures* textures, std::int32_t handle) : m_Textures(textures), m_Handle(handle) {}
    ~CBuffer() {
        if (!m_Textures || m_Handle < 0) return;
        if (m_Pixels) m_Textures->UnlockPixelBuffer(m_Handle);
        m_Textures->ReleasePixelBuffer(m_Handle);
    }
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;

    // Locks it when it is a 32-bit picture of width × height; → the pixels, or null.
    std::uint8_t* Lock(std::uint32_t width, std::uint32_t height, std::uint32_t mode) {
        if (!m_Textures || m_Handle < 0) return nullptr;
        SDspTextureInfo info;
        // The combination reads every picture at the requested size: anything else would overrun it.
        if (!m_Textures->GetInfo(m_Handle, info) || info.width != width || info.height != height ||
            (info.format != DSP_FMT_A8R8G8B8 && info.format != DSP_FMT_X8R8G8B8))
            return nullptr;
        m_Pixels = static_cast<std::uint8_t*>(m_Textures->LockPixelBuffer(m_Handle, mode));
        return m_Pixels;
    }
    void Unlock() {
        if (m_Pixels) m_Textures->UnlockPixelBuffer(m_Handle);
        m_Pixels = nullptr;
    }
    // Only for a buffer whose Lock succeeded, as nothing is checked here. Pointers from Lock are
    // dead afterwards, since it unlocks first.
    void Save(const std::string& path) {
        Unlock();
        m_Textures->SavePixelBufferToFile(m_Handle, path, DSP_IFF_TGA);
    }

private:
    CDspBaseTextures* m_Textures;
    std::int32_t m_Handle;
    std::uint8_t* m_Pixels = nullptr;
};

}  // namespace

// Bits in neither mask pass through: features 0xF3 become 0x2FF, then 0x28D.
CDspDisplayParameters CEdImpostorCapture::CaptureOptions(CDspDisplayParameters current) {
    current.features = (current.features | kFeaturesOn) & ~kFeaturesOff;
    return current;
}

void CEdImpostorCapture::Run(std::uint32_t width, std::uint32_t height, const std::string& path,
                             CVisMain::SScreenshotRequest common, const CMatMatrix33& orientation) {
    if (m_Services.textures)
        m_Services.textures->SetSearchPath(CFsPath(path).GetDirectory(), 1);
    // Declared before the switch is set, so its destructor covers every way out: the empty path, a
    // failed pass, an exception. It resets the switch first because the terrain reads it while
    // recomputing its lighting.
    struct SCleanUp {
        const SServices& services;
        ~SCleanUp() {
            CTrnDisplay::SetGlobalOcclusionOff(false);
            if (services.updateTerrainLighting) services.updateTerrainLighting();
            if (services.applyEnvironment) services.applyEnvironment();
        }
    } cleanUp{m_Services};
    CTrnDisplay::SetGlobalOcclusionOff(true);
    if (m_Services.updateTerrainLighting) m_Services.updateTerrainLighting();
    if (path.empty()) return;
    common.width = width;
    common.height = height;
    common.fileFormat = DSP_IFF_TGA;
    common.displayOptions = CaptureOptions(common.displayOptions);
    common.filterDistance = kViewDistance;
    common.options = kCommonFlags;
    Passes(width, height, path, common, orientation);
}

bool CEdImpostorCapture::Passes(std::uint32_t width, std::uint32_t height, const std::string& path,
                                CVisMain::SScreenshotRequest& request, const CMatMatrix33& orientation) {
    CDspBaseTextures* textures = m_Services.textures;
    // gfx/hill_sh4.tga and gfx/hill_color_depth.tga both give gfx/hill here, so either file of a
    // pair may be passed in.
    const std::string base = EdImpostor::BaseName(path);
    const std::string colourFile = base + "_color_depth.tga";
    const std::string lightingFile = base + "_sh4.tga";
    const std::string temporaryBase = CFsFileSystem::GetInstance().GetTempFileName("", "");
    const std::string temporary = temporaryBase + ".tga";
    auto load = [textures](const std::string& file) {
        return textures ? textures->LoadPixelBuffer(file) : -1;
    };
    // Kept apart because request.options is overwritten for each kind of pass.
    const std::uint32_t commonFlags = request.options;

    // Colour: the object in its own colours, no light from any direction.
    TplArray2D<CMatVector3> albedo(width, height);
    // The raw render goes straight into the final colour file; the last step replaces it with the
    // combined picture.
    request.fileName = colourFile;
    request.options = commonFlags | kColourFlag;
    SetLight(request, {0.57735f, 0.57735f, 0.57735f}, 0.0f, 1.0f);
    m_Services.render(request);
    {
        CBuffer picture(textures, load(colourFile));
        const std::uint8_t* pixels = picture.Lock(width, height, DSP_LOCK_READ);
        if (!pixels) return false;
        EdImpostor::ReadAlbedo(pixels, albedo);
    }

    // Without a temporary file the passes would write ".tga" into the working folder.
    if (temporaryBase.empty()) return false;

    // Lighting: one white light per direction, turned with the camera.
    TplArray2D<CMatVector4> coefficients(width, height);
    TplArray2D<float> peak(width, height, 0.0f);
    request.fileName = temporary;
    request.options = commonFlags | kLightingFlag;
    // Every pass reloads the same file (the texture service shares a loaded name), so a batch of passes is
    // combined from copies.
    const std::size_t bytes = std::size_t(width) * height * 4;
    std::vector<std::vector<std::uint8_t>> batch(EdImpostor::kLightingBatch);
    std::array<const std::uint8_t*, EdImpostor::kLightingBatch> held{};
    std::array<CMatVector3, EdImpostor::kLightingBatch> directions;
    const auto& all = EdImpostor::Directions();
    for (std::size_t n = 0; n < all.size(); ++n) {
        const CMatVector3& e = all[n];
        // Weights the matrix rows by the table direction: (0, 1, 0) becomes row 1. Normalising
        // takes out rounding in the matrix.
        const CMatVector3 d =
            (orientation.GetRow(0) * e.x + orientation.GetRow(1) * e.y + orientation.GetRow(2) * e.z).GetNormalized();
        SetLight(request, d, 1.0f, 0.0f);
        m_Services.render(request);
        const std::size_t k = n % batch.size();
        {
            // Released at the end of this scope, before the next render writes the same file, so
            // the next load does not share a buffer still held here.
            CBuffer picture(textures, load(temporary));
            const std::uint8_t* pixels = picture.Lock(width, height, DSP_LOCK_READ);
            if (!pixels) return false;
            batch[k].assign(pixels, pixels + bytes);
        }
        // Taken after assign, which may move the storage.
        held[k] = batch[k].data();
        // The turned direction, the one the render was lit from, not the table entry.
        directions[k] = d;
        // Combines when the batch is full, or after the last direction for a shorter rest. With a
        // batch of 8, for example, 42 directions would make five full batches and one of 2.
        if (k + 1 == batch.size() || n + 1 == all.size())
            EdImpostor::AddLightingPasses({held.data(), k + 1}, {directions.data(), k + 1}, albedo, coefficients,
                                          peak);
    }
    {
        CBuffer lighting(textures, textures ? textures->CreatePixelBuffer(width, height, DSP_FMT_A8R8G8B8) : -1);
        std::uint8_t* pixels = lighting.Lock(width, height, DSP_LOCK_WRITE);
        if (!pixels) return false;
        EdImpostor::WriteLighting(coefficients, peak, pixels);
        lighting.Save(lightingFile);
    }

    // Depth: the picture's red byte, stretched.
    request.options = commonFlags | kDepthFlag;
    // Still writes to the temporary file, as request.fileName has not changed since the lighting
    // passes.
    m_Services.render(request);
    TplArray2D<std::uint8_t> depth(width, height);
    {
        CBuffer picture(textures, load(temporary));
        const std::uint8_t* pixels = picture.Lock(width, height, DSP_LOCK_READ);
        if (!pixels) return false;
        EdImpostor::ReadDepth(pixels, depth);
    }

    // Background fill into a fresh colour-and-depth picture.
    CBuffer lighting(textures, load(lightingFile));
    CBuffer colour(textures, load(colourFile));
    // Locked for writing too, since FillBackground fills the lighting in place, while the colour
    // result goes to a separate buffer.
    std::uint8_t* lightingPixels = lighting.Lock(width, height, DSP_LOCK_READ | DSP_LOCK_WRITE);
    std::uint8_t* colourPixels = colour.Lock(width, height, DSP_LOCK_READ | DSP_LOCK_WRITE);
    if (!lightingPixels || !colourPixels) return false;
    // textures cannot be null here: the first Lock would have failed.
    CBuffer combined(textures, textures->CreatePixelBuffer(width, height, DSP_FMT_A8R8G8B8));
    std::uint8_t* out = combined.Lock(width, height, DSP_LOCK_READ | DSP_LOCK_WRITE);
    if (!out) return false;
    EdImpostor::FillBackground(depth, colourPixels, lightingPixels, out);
    colour.Unlock();
    lighting.Save(lightingFile);
    combined.Save(colourFile);
    return true;
}
