/*
 * Carries the editor's view switches from the session object to the running engine. Setters of
 * CEdSessionData pass their value to the visualisation or to an IEdViewSettings, whose engine
 * version writes to the display, the terrain and the debug overlay. Several switches share the
 * first option word, so ChangeOptions reads the words, edits its part and writes them back.
 * OnMapChanged applies the stored display, terrain, ocean and debug switches again to the new
 * visualisation.
 */
#include "EdSessionData.h"

#include <bit>

#include "Config.h"
#include "DebugMain.h"
#include "DebugPages.h"
#include "DspBaseMain.h"
#include "TrnMain.h"
#include "VisEditorOverlays.h"
#include "VisMain.h"
#include "VisTerrain.h"

namespace {
// The terrain's detail range with the level-of-detail limit off and on.
float EdSessionDetailRange(bool limitOff) {
    return limitOff ? 140.0f : 90.0f;
}
}  // namespace

IEdViewSettings::Options CEdViewSettings::GetDisplayOptions() const {
    const CDspBaseMain* display = DspGetDisplay();
    if (!display) return {};
    const CDspDisplayParameters& p = display->GetDisplayParameters();
    // The order is fixed, because SetDisplayOptions reads the words back by index. The float bias
    // travels as its bit pattern, so sign and fraction survive: -0.5 goes as 0xBF000000, where a
    // plain conversion would lose it.
    return {p.features, std::bit_cast<uint32_t>(p.textureSizeBias), p.detailLimit,
            static_cast<uint32_t>(p.shadowMapQuality), static_cast<uint32_t>(p.waterQuality)};
}

void CEdViewSettings::SetDisplayOptions(const Options& options) {
    CDspBaseMain* display = DspGetDisplay();
    if (!display) return;
    // The display's further switches (fog volumes, soft particles) are not the editor's and stay as they are.
    CDspDisplayParameters p = display->GetDisplayParameters();
    p.features = options[0];
    p.textureSizeBias = std::bit_cast<float>(options[1]);
    p.detailLimit = options[2];
    p.shadowMapQuality = static_cast<int32_t>(options[3]);
    p.waterQuality = static_cast<int32_t>(options[4]);
    display->ValidateDisplayParameters(p);
}

void CEdViewSettings::SetTerrainDetailRange(CVisMain* visualisation, float range) {
    if (CVisTerrain* terrain = visualisation ? visualisation->GetTerrain() : nullptr)
        terrain->GetMain().SetDetailRange(range);
}

// Debug pages, when present, are the source of the flags. Otherwise the copy kept here counts only
// for the overlay it was set under: once the overlay differs, the copy is reset to 0. That reset
// inside a const getter is why both members are mutable.
uint32_t CEdViewSettings::GetDebugFlags() const {
    if (const CDebugPages* pages = GetDebugPages()) return static_cast<uint32_t>(pages->GetFlags());
    if (m_FlagsOwner != GetDebugOverlay()) {
        m_FlagsOwner = GetDebugOverlay();
        m_DebugFlags = 0;
    }
    return m_DebugFlags;
}

void CEdViewSettings::SetDebugFlags(uint32_t flags) {
    m_FlagsOwner = GetDebugOverlay();
    m_DebugFlags = flags;
    if (CDebugPages* pages = GetDebugPages()) {
        // Clearing first makes the outcome exactly the given flags, even if SetFlags only adds
        // bits.
        pages->ClearFlags(~0);
        pages->SetFlags(static_cast<int32_t>(flags));
    }
}

void CEdViewSettings::SetDebugPage(int page) {
    m_DebugPage = page;
    if (CDebugMain* overlay = GetDebugOverlay()) overlay->SelectPage(page);
}

void CEdViewSettings::SetAviaticHeightmapVisible(CVisMain* visualisation, bool visible) {
    m_Aviatic = visible;
    if (CVisAviaticHeightmapView* view = visualisation ? visualisation->GetAviaticHeightmapView() : nullptr)
        view->SetVisible(visible);
}

CEdSessionData::CEdSessionData(CVisMain* visualisation, std::unique_ptr<IEdViewSettings> settings)
    : QObject(nullptr), m_VisMain(visualisation), m_Settings(std::move(settings)) {
    // From here on a settings object exists, so the setters use m_Settings without a check.
    if (!m_Settings) m_Settings = std::make_unique<CEdViewSettings>();
}

CEdSessionData::~CEdSessionData() = default;

// Each edit starts from a fresh read, so bits owned by other setters survive: turning fog (2) on
// with word 0 at 9 writes 11.
template <class F>
void CEdSessionData::ChangeOptions(F change) {
    IEdViewSettings::Options options = m_Settings->GetDisplayOptions();
    change(options);
    m_Settings->SetDisplayOptions(options);
}

void CEdSessionData::SetSnapToGrid(bool on) {
    m_SnapToGrid = on;
    emit Sig_SnapToGridChanged(on);
}

void CEdSessionData::CycleWireframe() {
    if (m_VisMain) m_VisMain->CycleTerrainDebugMode();
}

void CEdSessionData::SetBlockBitsVisible(bool visible) {
    if (m_VisMain) m_VisMain->SetBlockBitsVisible(visible);
}

void CEdSessionData::SetAviaticHeightmapVisible(bool visible) {
    m_Settings->SetAviaticHeightmapVisible(m_VisMain, visible);
}

void CEdSessionData::SetGrassVisible(bool visible) {
    if (!m_VisMain) return;
    // Straight to the visualisation: the user's configuration file is not touched.
    // The visualisation reads a switch from the value's flag.
    CConfigValue value;
    value.m_Bool = value.m_Int = visible ? 1 : 0;
    m_VisMain->OnConfigChanged("VisMain", "OptionEnableGrass", value);
}

void CEdSessionData::SetFogDisplay(bool on) {
    m_Fog = on;
    ChangeOptions([on](IEdViewSettings::Options& o) { o[0] = on ? (o[0] | kOptionFog) : (o[0] & ~kOptionFog); });
    emit Sig_FogDisplayChanged(m_Fog);
}

void CEdSessionData::SetLodDisabled(bool disabled) {
    m_LodDisabled = disabled;
    m_Settings->SetTerrainDetailRange(m_VisMain, EdSessionDetailRange(disabled));
}

void CEdSessionData::SetShadows(bool on) {
    m_Shadows = on;
    // Both bits move together as the mask 5: switching shadows off with word 0 at 7 leaves 2, the
    // fog bit.
    constexpr uint32_t bits = kOptionLighting | kOptionShadowMap;
    ChangeOptions([on](IEdViewSettings::Options& o) { o[0] = on ? (o[0] | bits) : (o[0] & ~bits); });
}

void CEdSessionData::SetOceanVisible(bool visible) {
    m_Ocean = visible;
    if (m_VisMain) m_VisMain->SetOceanDrawing(visible);
}

void CEdSessionData::SetHighQuality(bool on) {
    m_HighQuality = on;
    ChangeOptions([on](IEdViewSettings::Options& o) {
        o[0] = on ? (o[0] | kOptionObjectShadows) : (o[0] & ~kOptionObjectShadows);
    });
}

void CEdSessionData::SetShowBlocking(bool on) {
    // The flag is flipped, not set, so a repeated call with the same value would undo the first
    // one without this check.
    if (m_ShowBlocking == on) return;
    m_ShowBlocking = on;
    ToggleDebugFlag(kDebugBlocking);
}

void CEdSessionData::SetShowLocators(bool on) {
    if (m_ShowLocators == on) return;
    m_ShowLocators = on;
    ToggleDebugFlag(kDebugLocators);
}

// Inverts the visualisation's own switch instead of copying m_DebugOverlay into it, so callers
// have to keep the two in step.
void CEdSessionData::InvertDebugOverlaySwitch() {
    if (m_VisMain) m_VisMain->SetDebugOverlay(!m_VisMain->IsDebugOverlay());
}

void CEdSessionData::ToggleDebugOverlay() {
    m_DebugOverlay = !m_DebugOverlay;
    InvertDebugOverlaySwitch();
}

// The overlay switch is inverted only when "some flag is set" differs from m_DebugOverlay. From 0,
// bit 1 gives flags 1 and turns the overlay on; bit 2 gives 3 and leaves it; flipping both back
// gives 0 and turns it off.
void CEdSessionData::ToggleDebugFlag(uint32_t bit) {
    m_Settings->SetDebugPage(kDebugPage);
    const uint32_t flags = m_Settings->GetDebugFlags() ^ bit;
    m_Settings->SetDebugFlags(flags);
    const bool any = flags != 0;
    if (any != m_DebugOverlay) {
        InvertDebugOverlaySwitch();
        m_DebugOverlay = any;
    }
}

void CEdSessionData::SetWaterQuality(uint8_t quality) {
    m_WaterQuality = quality;
    // Any nonzero quality becomes 2 in the water word, while the getter still returns the value
    // given.
    ChangeOptions([quality](IEdViewSettings::Options& o) { o[4] = quality != 0 ? 2u : 0u; });
}

void CEdSessionData::SetShadowMapFilter(uint8_t filter) {
    m_ShadowMapFilter = filter;
    // Filters 1 and 2 both become 2; another value, such as 3, becomes 0.
    ChangeOptions([filter](IEdViewSettings::Options& o) { o[3] = (filter == 1 || filter == 2) ? 2u : 0u; });
}

void CEdSessionData::OnMapChanged(CVisMain* visualisation) {
    // Must come first: the calls below reach the new map through this pointer.
    m_VisMain = visualisation;
    // A new visualisation starts with its overlay switch off.
    if (m_DebugOverlay) InvertDebugOverlaySwitch();
    // Each map has a new debug overlay without flags.
    if (m_ShowBlocking) ToggleDebugFlag(kDebugBlocking);
    // Flipped directly, since SetShowLocators would return early on an unchanged value. With both
    // switches on, the flags go from 0 to 1 to 3.
    if (m_ShowLocators) ToggleDebugFlag(kDebugLocators);
    // This also emits Sig_FogDisplayChanged, so listeners are told on a map change even when the
    // value is the same.
    SetFogDisplay(m_Fog);
    m_Settings->SetTerrainDetailRange(m_VisMain, EdSessionDetailRange(m_LodDisabled));
    SetShadows(m_Shadows);
    if (m_VisMain) m_VisMain->SetOceanDrawing(m_Ocean);
    SetHighQuality(m_HighQuality);
    SetWaterQuality(m_WaterQuality);
    SetShadowMapFilter(m_ShadowMapFilter);
}
