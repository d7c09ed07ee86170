#pragma once

#include <QObject>
#include <array>
#include <cstdint>
#include <memory>

#include "EdTsTeamSetupAccess.h"

class CDebugMain;
class CVisMain;

// Where the session's switches land: the display's five option words (features, texture size bias, detail
// limit, shadow-map value, water value), the terrain's detail range, the aviatic height-map display and the
// debug overlay's page and flags. Tests replace it to watch the hand-over.
class IEdViewSettings {
public:
    using Options = std::array<uint32_t, 5>;
    virtual ~IEdViewSettings() = default;
    virtual Options GetDisplayOptions() const = 0;
    virtual void SetDisplayOptions(const Options& options) = 0;
    virtual void SetTerrainDetailRange(CVisMain* visualisation, float range) = 0;
    virtual void SetAviaticHeightmapVisible(CVisMain* visualisation, bool visible) = 0;
    virtual void SetDebugPage(int page) = 0;
    virtual uint32_t GetDebugFlags() const = 0;
    virtual void SetDebugFlags(uint32_t flags) = 0;
};

// The hand-over to the engine: the option words go to the display (which grants what its device supports),
// the detail range to the visualisation's terrain. The debug flags belong to the overlay of the open map (a
// new overlay has none).
class CEdViewSettings : public IEdViewSettings {
public:
    // The display's granted option block; all zero without a display.
    Options GetDisplayOptions() const override;
    // Applies the five words through the display's validation; nothing without a display.
    void SetDisplayOptions(const Options& options) override;
    // The terrain of the visualisation (when there is one) takes the range.
    void SetTerrainDetailRange(CVisMain* visualisation, float range) override;
    // Stores the flag and shows or hides the visualisation's aviatic view (when there is one).
    void SetAviaticHeightmapVisible(CVisMain* visualisation, bool visible) override;
    // The page and flags go to the open overlay (a plain overlay keeps no flags: they are kept here then).
    void SetDebugPage(int page) override;
    uint32_t GetDebugFlags() const override;
    void SetDebugFlags(uint32_t flags) override;

    bool IsAviaticHeightmapVisible() const { return m_Aviatic; }
    int GetDebugPage() const { return m_DebugPage; }

private:
    bool m_Aviatic = false;
    int m_DebugPage = -1;
    mutable const CDebugMain* m_FlagsOwner = nullptr;
    mutable uint32_t m_DebugFlags = 0;
};

// The editor's view and tool switches for the whole run. Each setter stores its value and applies it at once;
// a new map gets every stored switch again (OnMapChanged), so the view keeps its settings from map to map.
// GUI thread only.
class CEdSessionData : public QObject {
    Q_OBJECT
public:
    // Option word 0 bits.
    static constexpr uint32_t kOptionLighting = 1u << 0;
    static constexpr uint32_t kOptionFog = 1u << 1;
    static constexpr uint32_t kOptionShadowMap = 1u << 2;
    static constexpr uint32_t kOptionObjectShadows = 1u << 3;
    static constexpr int kDebugPage = 10;
    static constexpr uint32_t kDebugBlocking = 1;
    static constexpr uint32_t kDebugLocators = 2;

    // The visualisation may be null (no map yet). A null settings target hands over to the engine.
    explicit CEdSessionData(CVisMain* visualisation, std::unique_ptr<IEdViewSettings> settings = nullptr);
    ~CEdSessionData() override;

    void SetGrassLayer(uint8_t layer) { m_GrassLayer = layer; }
    uint8_t GetGrassLayer() const { return m_GrassLayer; }
    // Emits Sig_SnapToGridChanged every time, changed or not.
    void SetSnapToGrid(bool on);
    bool GetSnapToGrid() const { return m_SnapToGrid; }
    void CycleWireframe();
    void SetBlockBitsVisible(bool visible);
    void SetAviaticHeightmapVisible(bool visible);
    void SetGrassVisible(bool visible);
    void SetFogDisplay(bool on);
    bool GetFogDisplay() const { return m_Fog; }
    void SetLodDisabled(bool disabled);
    bool GetLodDisabled() const { return m_LodDisabled; }
    void SetShadows(bool on);
    bool GetShadows() const { return m_Shadows; }
    void SetOceanVisible(bool visible);
    bool GetOceanVisible() const { return m_Ocean; }
    void SetHighQuality(bool on);
    bool GetHighQuality() const { return m_HighQuality; }
    void SetShowBlocking(bool on);
    bool GetShowBlocking() const { return m_ShowBlocking; }
    void SetShowLocators(bool on);
    bool GetShowLocators() const { return m_ShowLocators; }
    void ToggleDebugOverlay();
    bool GetDebugOverlay() const { return m_DebugOverlay; }
    void SetWaterQuality(uint8_t quality);
    uint8_t GetWaterQuality() const { return m_WaterQuality; }
    void SetShadowMapFilter(uint8_t filter);
    uint8_t GetShadowMapFilter() const { return m_ShadowMapFilter; }
    // Flips one debug flag (kDebugBlocking, kDebugLocators) and keeps the overlay on while any flag is set.
    void ToggleDebugFlag(uint32_t bit);

    CVisMain* GetVisMain() const { return m_VisMain; }
    // The panels' one access object to the team setups; lives as long as the session data.
    CEdTsTeamSetupAccess* GetTeamSetupAccess() { return &m_TeamSetupAccess; }
    IEdViewSettings& GetSettings() const { return *m_Settings; }

public slots:
    void OnMapChanged(CVisMain* visualisation);

signals:
    void Sig_SnapToGridChanged(bool on);
    void Sig_FogDisplayChanged(bool on);

private:
    // Copies the option words, lets `change` edit them and applies all five.
    template <class F>
    void ChangeOptions(F change);
    void InvertDebugOverlaySwitch();

    uint8_t m_GrassLayer = 0;
    bool m_SnapToGrid = false;
    bool m_DebugOverlay = false;
    bool m_Fog = false;
    bool m_LodDisabled = false;
    bool m_Shadows = false;
    bool m_Ocean = false;
    bool m_ShowBlocking = false;
    bool m_ShowLocators = false;
    bool m_HighQuality = false;
    CVisMain* m_VisMain = nullptr;
    uint8_t m_ShadowMapFilter = 0;
    uint8_t m_WaterQuality = 0;
    std::unique_ptr<IEdViewSettings> m_Settings;
    CEdTsTeamSetupAccess m_TeamSetupAccess;
};
