#pragma once

#include <string>

// What the map roads ask of panels that follow the map: the cutscene takes beside the map file and the
// entity list. The main window holds one (not owned): by default its own, which reaches its cutscene panel
// and entity list (the window refills its texture-set dialog itself); tests give a recording one.
class IEdMapPanels {
public:
    virtual ~IEdMapPanels() = default;
    // The takes of the map at `mapPath` are loaded after the map opened.
    virtual void ReloadTakes(const std::string& /*mapPath*/) {}
    // Every take is written beside the saved map.
    virtual void SaveAllTakes(const std::string& /*mapPath*/) {}
    // The entity list shows the loaded map's entities.
    virtual void RefreshEntityList() {}
};
