#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "EdWeatherToolBase.h"

class CEdSessionData;
class CEdWeatherClouds;
class CEdWeatherTexture;
struct SVisLitWeather;

// The visualisation the weather tool edits: its weather record (`CVisMain::SLitWeather`) and the weather
// files. CEdWeatherToolView reaches the central view's CVisMain at each use; tests record instead.
class IEdWeatherVisualisation {
public:
    virtual ~IEdWeatherVisualisation() = default;
    virtual void GetWeather(SVisLitWeather& weather) const = 0;
    virtual void SetWeather(const SVisLitWeather& weather) = 0;
    // The base lighting configuration, then the weather file on top.
    virtual void LoadLitEnvironment(const std::string& weatherFile) = 0;
    // Writes the current weather into the existing file; false when it does not load.
    virtual bool WriteLitConfig(const std::string& path) = 0;
};

// The central view's visualisation; nothing happens (and the record stays as it is) without a view or a map.
class CEdWeatherToolView final : public IEdWeatherVisualisation {
public:
    void GetWeather(SVisLitWeather& weather) const override;
    void SetWeather(const SVisLitWeather& weather) override;
    void LoadLitEnvironment(const std::string& weatherFile) override;
    bool WriteLitConfig(const std::string& path) override;
};

// The "Weather Tool" dock panel: shows the visualisation's weather record in its controls, previews the
// controls into the visualisation, keeps the last ten previewed states for Undo and Redo, restores the
// environment it started with (Default) and loads and saves weather files. It changes neither the map nor
// the editor's undo list. GUI thread only.
class CEdWeatherTool : public CEdWeatherToolBase {
    Q_OBJECT
public:
    static constexpr std::size_t kHistorySize = 10;
    static constexpr int kLayerPages = 4;
    static constexpr int kTexturesPerLayer = 4;

    // `visualisation` (not owned, must outlive the tool) null: the central view. `session` (not owned) null:
    // the central view's session data, if there is a view; it decides the fog warning.
    explicit CEdWeatherTool(QWidget* parent, IEdWeatherVisualisation* visualisation = nullptr,
                            CEdSessionData* session = nullptr);
    ~CEdWeatherTool() override;

    // Controls and cloud panels from the record, then the swatches.
    void FromVisWeather(const SVisLitWeather& weather);
    // The controls into the record; every field without a control stays.
    void ToVisWeather(SVisLitWeather& weather) const;
    // Shows the record and sets it as the visualisation's weather; the history stays.
    void ApplyWeather(const SVisLitWeather& weather);
    // Drops the undone entries, puts the record in front and keeps the newest ten.
    void PushHistory(const SVisLitWeather& weather);

    void CreateCloudPanels();
    void CloudsFromVisWeather(const SVisLitWeather& weather);
    void CloudsToVisWeather(SVisLitWeather& weather) const;

    std::size_t GetHistorySize() const;
    std::size_t GetHistoryCursor() const { return m_HistoryCursor; }
    CEdWeatherClouds* GetCloudPanel(int layer) const { return m_CloudPanels[layer].clouds; }
    CEdWeatherTexture* GetTexturePanel(int layer, int slot) const { return m_CloudPanels[layer].textures[slot]; }

public slots:
    void OnFogSettingsChanged(bool on) override;
    void OnPreview() override;
    void OnSave() override;
    void OnColorChange(int value) override;
    void OnLoad() override;
    void OnUndo() override;
    void OnRedo() override;
    void OnDefault() override;

private:
    struct SCloudPanels {
        CEdWeatherClouds* clouds = nullptr;
        std::array<CEdWeatherTexture*, kTexturesPerLayer> textures{};
    };

    std::array<SCloudPanels, kLayerPages> m_CloudPanels{};
    std::vector<SVisLitWeather> m_History;  // newest first
    std::size_t m_HistoryCursor = 0;       // entries undone
    std::unique_ptr<SVisLitWeather> m_StartWeather;
    CEdWeatherToolView m_View;
    IEdWeatherVisualisation* m_pVisualisation;
};
