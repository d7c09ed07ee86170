/*
 * Ties a world's height field and type grid to the terrain drawing object and passes changes on to
 * it. The constructor resolves and loads the layer textures, builds the drawing object from the
 * world's grids, then installs the terrain as haze source. After that, control comes in as world
 * and configuration events and as render calls, which end up in m_Main; display settings are
 * written as option words there, then the sampler state is reapplied. The grass visual is optional
 * and rebuilt after grid commits. The texture service's search prefix is shared state, so it has
 * to be set before a load.
 */
#include "VisTerrain.h"

#include <algorithm>
#include <cctype>

#include "DrwRenderContext.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "DspBaseTextures.h"
#include "FsFileSystem.h"
#include "GeoRay.h"
#include "OsMessageBox.h"
#include "TrnTextureManager.h"
#include "GdPathManagerService.h"
#include "TrnMain.h"
#include "VisGrass.h"
#include "VisMain.h"
#include "VisManager.h"

namespace {
// The function-local static exists from its first use, so a factory can be installed at any time;
// only grass visuals made afterwards come from it.
VisGrassFactory& GrassFactory() {
    static VisGrassFactory factory;
    return factory;
}
}  // namespace

void CVisTerrain::SetGrassFactory(VisGrassFactory factory) { GrassFactory() = std::move(factory); }

CVisTerrain::CVisTerrain(CGdWorld& world, bool grass)
    : m_World(world), m_Context(std::make_unique<CDrwRenderContext>()), m_Main(std::make_unique<CTrnMain>()),
      m_Grass(grass) {
    const CGdByteGrid& types = world.GetTypes();
    STrnLayerGrid layers{types.GetWidth(), types.GetHeight(), types.GetCells().data()};
    // A grid without cells is passed as no grid at all, so a width and height never go along
    // without data.
    if (types.GetCells().empty()) layers = {};
    m_ConfigListening.ListenToInstance<CConfig>(this, "CVisTerrain::CVisTerrain (config)");
    m_WorldListening.Listen(world, static_cast<CGdWorldListener*>(this), "CVisTerrain::CVisTerrain");
    // The transition texture sits beside the layer textures; it loads at once, so the prefix must be set first.
    if (CDspBaseTextures* service = DspGetTextures()) service->SetSearchPath("base/gfx/terrain/", 1);
    m_Main->GetTextureMaps()->LoadDetailTexture(0, "smooth_transition.dds");
    LoadLayerTextures([](const std::string& path) { return CFsFileSystem::GetInstance().FileExists(path); });
    m_Main->Create(&world.GetHeightField(), layers);
    m_Main->SetViewDistance(kViewDistance);
    ApplyDetailRange();
    if (grass) m_GrassVisual = MakeGrass();
    // Set last: if an earlier step throws, the destructor does not run, and a haze source set
    // before would be left pointing at a dead object.
    MtlSetTerrainHaze(this);
}

CVisTerrain::~CVisTerrain() {
    // A terrain built while this one lived may have taken over as haze source; it must not be cut
    // off here.
    if (&MtlGetTerrainHaze() == this) MtlSetTerrainHaze(nullptr);
    // Both callbacks work on m_Main, so listening ends before it goes.
    m_ConfigListening.Undo();
    m_WorldListening.Undo();
    m_Main.reset();
    m_GrassVisual.reset();
}

void CVisTerrain::ShowGrass(bool on) {
    m_Grass = on;
    if (on && !m_GrassVisual) m_GrassVisual = MakeGrass();
    if (m_GrassVisual) m_GrassVisual->SetVisible(on);
}

std::unique_ptr<IVisGrassVisual> CVisTerrain::MakeGrass() {
    // An installed factory wins and needs no scene. Otherwise a missing manager, root or scene
    // gives null, and ShowGrass tries again the next time grass is switched on.
    if (GrassFactory()) return GrassFactory()(m_World);
    CVisManager* manager = CVisManager::GetInstance();
    CVisMain* root = manager ? manager->GetRoot() : nullptr;
    IDrwScene* scene = root ? root->GetScene() : nullptr;
    if (!scene) return nullptr;
    return std::make_unique<CVisGrass>(scene, m_Main.get(), m_World);
}

const float* CVisTerrain::GetHazeVectors() const { return m_Main->GetHazeVectors(); }

void CVisTerrain::Render(CDspView& view) { m_Main->Render(view, *m_Context); }

void CVisTerrain::RenderDepth(CDspView& view) { m_Main->RenderToShadowMap(view, *m_Context); }

void CVisTerrain::SetDebugMode(int mode) {
    m_DebugMode = mode;
    // Negative modes reach the option word as 0, while GetDebugMode still returns the value given:
    // -1 is kept as -1 but draws as 0.
    m_Main->GetOptions().words[STrnDisplayOptions::kDrawMode] = static_cast<std::uint32_t>(std::max(0, mode));
    m_Main->GetTextureMaps()->ApplySamplerState();
}

void CVisTerrain::SetShowTransitions(int value) {
    m_Main->GetOptions().words[STrnDisplayOptions::kShowTransitions] = static_cast<std::uint32_t>(value);
    m_Main->GetTextureMaps()->ApplySamplerState();
}

void CVisTerrain::SetTerrainSpecular(int value) {
    m_Main->GetOptions().words[STrnDisplayOptions::kSpecular] = static_cast<std::uint32_t>(value);
    m_Main->GetTextureMaps()->ApplySamplerState();
}

int CVisTerrain::GetTerrainSpecular() const {
    return static_cast<int>(m_Main->GetOptions().words[STrnDisplayOptions::kSpecular]);
}

namespace {
const char* const kConfigSection = "VisTerrain";
const char* const kNearSectorKey = "OptionNearSectorDistance2";

bool SameKey(const std::string& a, const char* b) {
    // The configuration keeps sections and keys in any case.
    std::string lower(a);
    std::string other(b);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : other) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == other;
}
}  // namespace

namespace {
// Directory (with its separator) and the name without its extension.
void SplitName(const std::string& name, std::string& directory, std::string& stem) {
    // The stem keeps the directory: "gras/a.tga" gives "gras/" and "gras/a". A dot counts only
    // after the last separator, so "v1.2/a" stays whole.
    const std::size_t slash = name.find_last_of("/\\");
    directory = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    const std::size_t dot = name.rfind('.');
    stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? name.substr(0, dot) : name;
}
}  // namespace

std::optional<std::string> CVisTerrain::ResolveTexture(const std::string& name,
                                                       const std::function<bool(const std::string&)>& exists) {
    static const char* const kRoots[] = {"base", "addon1", "addon2", "mod"};
    static const char* const kExtensions[] = {".tga", ".dds", ".jpg"};
    std::string directory;
    std::string stem;
    SplitName(name, directory, stem);
    const bool fullPath = name.find("gfx") != std::string::npos;
    // Roots form the outer loop, so a file in "base" with the last extension beats one in "addon1"
    // with the first. The name's own extension plays no part: "gras/a.tga" can be found as
    // "base/gfx/terrain/gras/a.dds" and then gives "base/gfx/terrain/gras/".
    for (const char* root : kRoots)
        for (const char* extension : kExtensions) {
            const std::string candidate =
                fullPath ? stem + extension : std::string(root) + "/gfx/terrain/" + stem + extension;
            if (exists(candidate)) return std::string(root) + "/gfx/terrain/" + directory;
        }
    return std::nullopt;
}

void CVisTerrain::LoadLayerTextures(const std::function<bool(const std::string&)>& exists) {
    CDspBaseTextures* service = DspGetTextures();
    if (service) service->SetSearchPath("base/gfx/terrain/", 1);
    for (std::uint32_t j = 0; j < 32; ++j) {
        std::string name = m_World.GetTerrainTexture(j).Name;
        std::string directory;
        std::string stem;
        SplitName(name, directory, stem);
        if (service) service->SetSearchPath(directory, 1);
        if (const std::optional<std::string> prefix = ResolveTexture(name, exists)) {
            if (service) service->SetSearchPath(*prefix, 1);
        } else {
            os::MessageBoxRequest request;
            request.title = "Texture not found";
            request.text = name;
            request.buttons = os::MessageBoxButtons::Ok;
            os::ShowMessageBox(request);
            // Only the display takes the substitute: the world's table keeps the map's own name for saving.
            name = m_World.GetTerrainTexture(j == 0 ? 1 : j - 1).Name;
        }
        m_Main->GetTextureMaps()->LoadLayerTexture(j, name);
    }
}

void CVisTerrain::OnTextureChanged(CGdWorld*, uint32_t layer) {
    if (layer >= 32) return;
    const std::string name = m_World.GetTerrainTexture(layer).Name;
    std::string directory;
    std::string stem;
    SplitName(name, directory, stem);
    // The prefix comes from the name alone, without probing files: "gras/a.tga" gives
    // "base/gfx/terrain/gras/", "base/gfx/x/a.tga" gives "base/gfx/x/".
    if (CDspBaseTextures* service = DspGetTextures())
        service->SetSearchPath(name.find("gfx") == std::string::npos ? "base/gfx/terrain/" + directory : directory, 1);
    m_Main->GetTextureMaps()->LoadLayerTexture(layer, name);
    // Far sectors were baked with the old texture.
    m_Main->ResetSectorTextures();
}

void CVisTerrain::ApplyDetailRange() {
    m_Main->SetDetailRange(CConfig::GetInstance().GetFloat(kConfigSection, kNearSectorKey, kDefaultNearSectorDistance));
}

// The value handed in is not used; ApplyDetailRange reads the configuration again, with 120 as
// default.
void CVisTerrain::OnConfigChanged(const std::string& section, const std::string& key, CConfigValue) {
    if (SameKey(section, kConfigSection) && SameKey(key, kNearSectorKey)) ApplyDetailRange();
}

void CVisTerrain::SetTextureAnisotropy(int value) {
    m_Anisotropy = value;
    m_Main->GetOptions().words[STrnDisplayOptions::kAnisotropy] = static_cast<std::uint32_t>(std::max(0, value));
    m_Main->GetTextureMaps()->ApplySamplerState();
}

void CVisTerrain::OnDeviceReset() { m_Main->OnDeviceReset(); }

void CVisTerrain::OnGridChanged(CGdWorld*, const SGdCellRect& rect, uint32_t typesChanged) {
    const STrnRect r{rect.x0, rect.z0, rect.x1, rect.z1};
    if (typesChanged) m_Main->UpdateTextures(r);
    m_Main->UpdateHeights(r);
    // Comes after the heights and covers the whole grid, whatever the rectangle. Hidden grass is
    // rebuilt as well, because ShowGrass only makes an existing visual visible and does not
    // refresh it.
    if (m_GrassVisual) m_GrassVisual->RebuildAll();
}

CGeoHeightFieldHit CVisTerrain::IntersectRay(const CGeoRay& ray) const {
    return m_World.GetHeightField().IntersectRay(ray, 0);
}
