/*
 * Renders one picture from a given camera in tiles and writes it to a single file or to one file
 * per tile. TakeScreenshot plans the tiles, saves the render settings it is about to change,
 * applies the request, then draws each tile into an offscreen target with its own narrowed
 * projection and copies colour or depth into a picture texture. A local guard object puts the
 * settings back on every way out once it is built. TakeScreenshotNamed fills in a plain PNG
 * request and hands it over.
 */
#include <algorithm>
#include <memory>
#include <vector>

#include "DrwRenderQueue.h"
#include "DspBaseMain.h"
#include "DspBaseTextures.h"
#include "DspFormats.h"
#include "DspPostEffects.h"
#include "DspRenderState.h"
#include "DspTexture.h"
#include "DspView.h"
#include "MatMatrix44.h"
#include "VisFreeCameraController.h"
#include "VisMain.h"
#include "VisScreenshotTiles.h"

namespace {
constexpr std::uint32_t kShotTargetFormat = DSP_FMT_A8R8G8B8;
// Three bytes a pixel, which WriteDepthPicture relies on when it steps by 3.
constexpr std::uint32_t kPictureFormat = DSP_FMT_R8G8B8;
// Used by TileProjection, which yields depth as 1 - 0.1 / z, and by WriteDepthPicture, which
// passes it on to turn depth into bytes; both need the same value for the bytes to fit the drawn
// depth.
constexpr float kNearPlane = 0.1f;  // the tile projection's

// The glow chain's edge addressing: a tiled shot clamps so the blur does not darken the tile seams; border is
// the chain's own setting.
void SetGlowEdgeAddress(std::uint32_t mode) {
    CDspBaseTextures* textures = DspGetTextures();
    if (!textures) return;
    const CDspPostEffects& chain = DspPostEffectsService();
    for (std::uint32_t i = 0; i < CDspPostEffects::kLevels; ++i)
        if (const CDspRendertargetTexture* level = chain.GetLevel(i))
            textures->SetSamplerState(level->GetHandle(), CDspBaseTextures::SAMPLER_ADDRESS, mode);
}

// The source projection narrowed to tile (column, row) of the picture; row 0 is the top row.
CMatMatrix44 TileProjection(const CMatMatrix44& source, const SVisScreenshotTiles& plan, std::uint32_t column,
                            std::uint32_t row) {
    const float columns = static_cast<float>(plan.columns), rows = static_cast<float>(plan.rows);
    // Only the horizontal scale of the source is used. The vertical one follows from the picture's
    // aspect, so the shot keeps the source's horizontal field of view and its pixels stay square
    // whatever the source's shape.
    const float scale = source.m[0][0];
    CMatMatrix44 p;
    p.m[0][0] = scale * columns;
    p.m[1][1] = rows * scale * static_cast<float>(plan.width) / static_cast<float>(plan.height);
    // Shifts the wanted tile to the middle of clip space. With 3 columns the term is 2, 0 and -2
    // for columns 0, 1 and 2; rows take the opposite sign because y points up while row 0 is at
    // the top.
    p.m[2][0] = -(2.0f * static_cast<float>(column) - (columns - 1.0f));
    p.m[2][1] = 2.0f * static_cast<float>(row) - (rows - 1.0f);
    // The depth row gives z - 0.1 and w gives z, so depth is 0 at the near plane, 0.9 at z = 1,
    // and approaches 1 with no far limit.
    p.m[2][2] = 1.0f;
    p.m[2][3] = 1.0f;
    p.m[3][2] = -kNearPlane;
    p.m[3][3] = 0.0f;
    return p;
}
// Writes a depth picture: each pixel's depth byte into all three channels.
void WriteDepthPicture(CDspTexture& picture, const std::vector<float>& depth, std::uint32_t width,
                       std::uint32_t height) {
    std::vector<std::uint8_t> bytes;
    VisDepthToBytes(depth, kNearPlane, bytes);
    SDspTextureLock lock;
    if (!picture.Lock(lock, DSP_LOCK_WRITE)) return;
    // Rows advance by the lock's pitch, which may exceed width * 3, and both loops stop at the
    // smaller of the asked and the locked size. The depth index uses width alone, so width must be
    // the row length of the depth array.
    for (std::uint32_t y = 0; y < height && y < lock.height; ++y) {
        std::uint8_t* row = static_cast<std::uint8_t*>(lock.bits) + static_cast<std::size_t>(y) * lock.pitch;
        for (std::uint32_t x = 0; x < width && x < lock.width; ++x)
            std::fill_n(row + static_cast<std::size_t>(x) * 3, 3, bytes[static_cast<std::size_t>(y) * width + x]);
    }
    picture.Unlock();
}
}  // namespace

void CVisMain::TakeScreenshot(const SScreenshotRequest& request) {
    if (!request.camera || request.fileName.empty() || request.width == 0 || request.height == 0) return;
    CDspView* source = request.camera->GetView();
    CDspBaseMain* display = DspGetDisplay();
    // A shot started from inside another is turned away, because its guard would clear m_Shot
    // under the outer one.
    if (!source || !display || m_Shot.running) return;
    const SVisScreenshotTiles plan = SVisScreenshotTiles::Plan(request.width, request.height);
    if (request.width > SVisScreenshotTiles::kTile || request.height > SVisScreenshotTiles::kTile)
        SetGlowEdgeAddress(DSP_TADDRESS_CLAMP);

    // What the shot replaces, put back by the guard below whatever happens.
    if (!m_Queues[0]) m_Queues[0] = std::make_unique<CDrwRenderQueue>(source);
    CDrwRenderQueue& queue = *m_Queues[0];
    struct SSaved {
        CDspDisplayParameters displayOptions;
        std::uint8_t passSwitches[5];
        float filterDistance;
        bool pointLights;
        bool noGroundLight;
        CDspView* mainView;
        CDspView* extraView;
    } saved{display->GetDisplayParameters(),
            {},
            m_FilterDistance,
            queue.IsGatherPointLights(),
            queue.IsGroundLightDisabled(),
            queue.GetView(),
            m_Queues[3] ? m_Queues[3]->GetView() : nullptr};
    // An array member cannot be initialised from another array, so the empty braces above zero it
    // and this copy fills it.
    std::copy(m_PassSwitches, m_PassSwitches + 5, saved.passSwitches);

    CDspView* view = nullptr;
    std::unique_ptr<CDspRendertargetTexture> target;
    std::unique_ptr<CVisScreenshotCameraController> camera;
    // Declared after view, target and camera, and therefore destroyed before them. It holds view
    // by reference, so it sees the view created further down and releases it when an exception
    // cuts the drawing short.
    struct SRestore {
        CVisMain& root;
        CDspBaseMain& display;
        const SSaved& saved;
        CDspView*& view;
        ~SRestore() {
            if (view) view->Release();
            root.m_FilterDistance = saved.filterDistance;
            CDrwRenderQueue& queue = *root.m_Queues[0];
            queue.SetGatherPointLights(saved.pointLights);
            queue.SetGroundLightDisabled(saved.noGroundLight);
            queue.SetView(saved.mainView);
            // If queue 3 did not exist when the settings were saved but does now, it gets a null
            // view here.
            if (root.m_Queues[3]) root.m_Queues[3]->SetView(saved.extraView);
            std::copy(saved.passSwitches, saved.passSwitches + 5, root.m_PassSwitches);
            root.m_Shot = SShotSwitches{};
            // The parameters are validated again only when they differ, so a shot that left them
            // alone causes no second display change.
            if (!(display.GetDisplayParameters() == saved.displayOptions))
                display.ValidateDisplayParameters(saved.displayOptions);
            SetGlowEdgeAddress(DSP_TADDRESS_BORDER);
        }
    } restore{*this, *display, saved, view};

    if (request.options & SHOT_DISPLAY_OPTIONS) display->ValidateDisplayParameters(request.displayOptions);
    if (request.options & SHOT_PASS_SWITCHES)
        std::copy(request.passSwitches, request.passSwitches + 5, m_PassSwitches);
    // The two light switches follow the request even when their bit is clear, whereas display
    // options, pass switches and filter distance keep their current values unless their bit is
    // set.
    queue.SetGatherPointLights((request.options & SHOT_POINT_LIGHTS) != 0);
    queue.SetGroundLightDisabled((request.options & SHOT_NO_GROUND_LIGHT) != 0);
    m_Shot.running = true;
    m_Shot.storedLight = (request.options & SHOT_STORED_LIGHT) != 0;
    m_Shot.terrainLight = (request.options & SHOT_TERRAIN_LIGHT) != 0;
    std::copy(request.light, request.light + 12, m_Shot.light);
    // The water does not move while the tiles are drawn, so every tile mirrors the same plane.
    m_Shot.frozenPlane = true;
    m_Shot.plane = GetReflectionPlane();
    m_Shot.skipEnvironment = (request.options & SHOT_DEPTH) != 0;
    if (request.options & SHOT_FILTER_DISTANCE) m_FilterDistance = request.filterDistance;

    // With separate files the picture holds one tile and is reused for each; otherwise it holds
    // the whole shot.
    const std::uint32_t pictureWidth = plan.separateFiles ? SVisScreenshotTiles::kTile : plan.width;
    const std::uint32_t pictureHeight = plan.separateFiles ? SVisScreenshotTiles::kTile : plan.height;
    CDspStdSysMemTexture picture(pictureWidth, pictureHeight, kPictureFormat);
    target = std::make_unique<CDspRendertargetTexture>(plan.tileWidth, plan.tileHeight, kShotTargetFormat);
    if (CDspBaseTextures* textures = DspGetTextures()) {
        const std::int32_t handle = target->GetHandle();
        textures->SetOwnSamplerStates(handle, true);
        textures->SetSamplerState(handle, CDspBaseTextures::SAMPLER_FILTER, CDspBaseTextures::kFilterPoint);
        textures->SetSamplerState(handle, CDspBaseTextures::SAMPLER_ADDRESS, CDspBaseTextures::kAddressClamp);
    }
    view = display->CreateView("Screenshot", target->GetHandle(), 0);
    // This return relies on the guard to undo the settings already applied.
    if (!view) return;
    camera = std::make_unique<CVisScreenshotCameraController>(view, "ScreenshotCamera");
    camera->SetPosition(request.camera->GetPosition());
    camera->SetTarget(request.camera->GetTarget());
    // Read once before the loop, so all tiles share one eye and one scale and differ only in the
    // part TileProjection selects.
    const CMatMatrix43 eye = source->GetCamera().GetCameraMatrix();
    const CMatMatrix44 projection = source->GetCamera().GetProjectionMatrix();
    view->SetMatrices(eye, projection);

    // A depth picture is read from the depth buffer right after each tile is drawn and mapped to bytes once
    // the whole picture (or, for separate files, the tile) is known.
    const bool depthPicture = (request.options & SHOT_DEPTH) != 0;
    // Starts at 1, the depth of infinite distance, which is what a tile shows while no depth has
    // been read yet.
    std::vector<float> tileDepth(static_cast<std::size_t>(plan.tileWidth) * plan.tileHeight, 1.0f);
    std::vector<float> depth;
    if (depthPicture && !plan.separateFiles) depth.assign(static_cast<std::size_t>(plan.width) * plan.height, 1.0f);

    std::uint32_t counter = 0;
    for (std::uint32_t row = 0; row < plan.rows; ++row) {
        // The counter runs along the rows: with 3 columns, row 1, column 0 gets number 3 in its
        // file name.
        for (std::uint32_t column = 0; column < plan.columns; ++column, ++counter) {
            view->SetMatrices(eye, TileProjection(projection, plan, column, row));
            bool reset = false;
            // A frame that does not begin leaves the target as the last tile left it.
            if (display->GetValidDevice(reset)) {
                Render(*camera, 1);
                std::vector<float> read;
                // Read before EndFrame into a separate vector and swapped in only on success, so a
                // failed read keeps the depth of the tile before.
                if (depthPicture && display->ReadDepth(plan.tileWidth, plan.tileHeight, read)) tileDepth.swap(read);
                display->EndFrame();
            }
            if (plan.separateFiles) {
                if (depthPicture)
                    WriteDepthPicture(picture, tileDepth, plan.tileWidth, plan.tileHeight);
                else
                    target->CopyTo(picture, 0, 0, 0);
                // Tile files are PNG whatever request.fileFormat says; that field counts only for
                // the single picture.
                picture.SaveToFile(SVisScreenshotTiles::TileFileName(request.fileName, counter), DSP_IFF_PNG,
                                   false);
            } else if (depthPicture) {
                // If kTile were 4 and the picture 8 wide, the tile at row 1, column 1 would start
                // at 4 * 8 + 4 = 36. Nothing clips this copy, so the plan's tiles must lie wholly
                // inside its width and height.
                for (std::uint32_t y = 0; y < plan.tileHeight; ++y)
                    std::copy_n(
                        tileDepth.begin() + static_cast<std::ptrdiff_t>(y) * plan.tileWidth, plan.tileWidth,
                        depth.begin() +
                            static_cast<std::ptrdiff_t>((row * SVisScreenshotTiles::kTile + y) * plan.width +
                                                        column * SVisScreenshotTiles::kTile));
            } else {
                target->CopyTo(picture, static_cast<std::int32_t>(column * SVisScreenshotTiles::kTile),
                               static_cast<std::int32_t>(row * SVisScreenshotTiles::kTile), 0);
            }
        }
    }
    // The view draws into the target, so it goes first. Setting it to null keeps the guard from
    // releasing it a second time.
    view->Release();
    view = nullptr;
    target.reset();
    if (depthPicture && !plan.separateFiles) WriteDepthPicture(picture, depth, plan.width, plan.height);
    if (!plan.separateFiles) picture.SaveToFile(request.fileName, request.fileFormat, false);
}

void CVisMain::TakeScreenshotNamed(CVisCameraController& camera, const std::string& fileName,
                                   std::uint32_t width, std::uint32_t height) {
    SScreenshotRequest request;
    request.camera = &camera;
    request.fileName = fileName;
    request.width = width;
    request.height = height;
    request.fileFormat = DSP_IFF_PNG;
    // With only this bit set, ground light stays enabled, and display options, pass switches and
    // filter distance remain as they are. The light values below are three unit axes followed by a
    // zero row.
    request.options = SHOT_POINT_LIGHTS;
    const float identity[12] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    std::copy(identity, identity + 12, request.light);
    TakeScreenshot(request);
}
