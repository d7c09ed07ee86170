// The cloud layer panels of the weather tool.
#include "EdWeatherTool.h"

#include <algorithm>

#include <QLineEdit>
#include <QTabWidget>
#include <QToolBox>
#include <QVBoxLayout>

#include "BaseAssert.h"
#include "EdText.h"
#include "EdWeatherClouds.h"
#include "EdWeatherTexture.h"
#include "VisLitConfig.h"

namespace {

using TLayer = SVisLitWeather::SCloudLayer;

// The layer's values in the order of the panel's edits.
constexpr float TLayer::*kLayerFields[CEdWeatherClouds::kValueCount] = {
    &TLayer::avgNumClouds,     &TLayer::velocityX,         &TLayer::velocityZ,
    &TLayer::displaySizeMin,   &TLayer::displaySizeMax,    &TLayer::displayHeightMin,
    &TLayer::displayHeightMax, &TLayer::simulationHeightMin, &TLayer::simulationHeightMax,
};

// Puts `child` on `page` so that it follows the page's size.
void PlaceOnPage(QWidget* page, QWidget* child) {
    // Constructing the layout with the page installs it there and makes the page its owner. A
    // widget holds one layout at a time, so each page should pass through here once.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

}  // namespace

// Has to run once, before CloudsFromVisWeather, which uses the panel pointers unchecked. Qt's
// parent widgets own the panels; m_CloudPanels only points to them.
void CEdWeatherTool::CreateCloudPanels() {
    // Limits the index both to the existing tabs and to the size of m_CloudPanels. Entries past
    // the limit keep their null pointers.
    const int pages = std::min(m_pTabLayer->count(), kLayerPages);
    for (int i = 0; i < pages; ++i) {
        QWidget* page = m_pTabLayer->widget(i);
        auto* clouds = new CEdWeatherClouds(page);
        PlaceOnPage(page, clouds);
        SCloudPanels& panels = m_CloudPanels[i];
        panels.clouds = clouds;
        QToolBox* box = clouds->GetTextureToolbox();
        // The cloud panel brings its own toolbox, and each of its pages takes one texture panel.
        // If it had three pages, slot 3 would stay null, which CloudsToVisWeather skips.
        for (int slot = 0; slot < std::min(box->count(), kTexturesPerLayer); ++slot) {
            QWidget* boxPage = box->widget(slot);
            auto* texture = new CEdWeatherTexture(boxPage);
            PlaceOnPage(boxPage, texture);
            texture->SetLayer(i);
            panels.textures[slot] = texture;
        }
    }
}

void CEdWeatherTool::CloudsFromVisWeather(const SVisLitWeather& weather) {
    m_pCloudsAmbientInfluence->setText(EdWeatherNumberText(weather.ambientInfluence));
    if (weather.layers.size() > static_cast<std::size_t>(kLayerPages))
        AssertFailedMsg(".\\EdWeatherTool.cpp", 412, "CEdWeatherTool::CloudsFromVisWeather", "Too much layers in Vis");
    // Keeps the loop inside the four panels even if the assertion returns: of six layers, the
    // first four are shown.
    const std::size_t layers = std::min(weather.layers.size(), static_cast<std::size_t>(kLayerPages));
    for (std::size_t i = 0; i < layers; ++i) {
        SCloudPanels& panels = m_CloudPanels[i];
        // The value index selects both the edit and the member pointer, so kLayerFields must keep
        // the order of EValue.
        for (int v = 0; v < CEdWeatherClouds::kValueCount; ++v)
            panels.clouds->GetEdit(static_cast<CEdWeatherClouds::EValue>(v))
                ->setText(EdWeatherNumberText(weather.layers[i].*kLayerFields[v]));
        int slot = 0;
        // Textures lie in one list for all layers, so each layer scans it and fills its slots in
        // list order. With layer numbers 1, 0, 1, layer 1 gets the first and third texture in
        // slots 0 and 1.
        for (const SVisLitWeather::SCloudTexture& texture : weather.textures) {
            // Checked before the slot is used, so a fifth texture of the same layer is left out
            // instead of indexing past the array.
            if (slot == kTexturesPerLayer) break;
            if (texture.layer != static_cast<std::int32_t>(i)) continue;
            CEdWeatherTexture& panel = *panels.textures[slot++];
            panel.SetFilename(EdText(texture.name));
            panel.SetValues({texture.density, texture.minU, texture.minV, texture.maxU, texture.maxV});
            panel.SetLayer(texture.layer);
        }
    }
}

// Rebuilds both lists from the panels, so layers and textures already in the record are dropped.
void CEdWeatherTool::CloudsToVisWeather(SVisLitWeather& weather) const {
    weather.ambientInfluence = EdWeatherNumberValue(m_pCloudsAmbientInfluence->text());
    weather.layers.clear();
    weather.textures.clear();
    for (const SCloudPanels& panels : m_CloudPanels) {
        if (!panels.clouds) continue;
        TLayer layer;
        for (int v = 0; v < CEdWeatherClouds::kValueCount; ++v)
            layer.*kLayerFields[v] =
                EdWeatherNumberValue(panels.clouds->GetEdit(static_cast<CEdWeatherClouds::EValue>(v))->text());
        // The visualisation gives a layer the textures numbered with its position in the list, so a texture
        // takes the position its layer gets, not its page's number: pages left empty before it would
        // otherwise strand it.
        const auto position = static_cast<std::int32_t>(weather.layers.size());
        bool used = false;
        for (const CEdWeatherTexture* panel : panels.textures) {
            // An empty file name marks an unused slot; its numbers are then ignored.
            if (!panel || panel->GetFilename().isEmpty()) continue;
            const CEdWeatherTexture::SValues values = panel->GetValues();
            SVisLitWeather::SCloudTexture texture;
            texture.name = EdBytes(panel->GetFilename());
            texture.density = values.density;
            texture.minU = values.minU;
            texture.minV = values.minV;
            texture.maxU = values.maxU;
            texture.maxV = values.maxV;
            texture.layer = position;
            weather.textures.push_back(texture);
            used = true;
        }
        // A layer without a named texture is not stored. With textures only on page indexes 0 and
        // 2, position is 0 for the first, 1 for the empty page, which adds nothing, and 1 again
        // for the last. The layer is added after its textures, so position still matches its
        // index.
        if (used) weather.layers.push_back(layer);
    }
}
