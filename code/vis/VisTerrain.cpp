#include "VisTerrain.h"

#include <cctype>

#include "GdWorld.h"
#include "GeoHeightField.h"
#include "GeoRay.h"
#include "GdPathManagerService.h"
#include "TrnMain.h"

CVisTerrain::CVisTerrain(CGdWorld& world, bool grass)
    : m_World(world), m_Main(std::make_unique<CTrnMain>()), m_Grass(grass) {
    const CGdByteGrid& types = world.GetTypes();
    STrnLayerGrid layers{types.GetWidth(), types.GetHeight(), types.GetCells().data()};
    if (types.GetCells().empty()) layers = {};
    CConfig::GetInstance().AddListener(this, "CVisTerrain::CVisTerrain (config)");
    world.AddListener(static_cast<CGdWorldListener*>(this), "CVisTerrain::CVisTerrain");
    m_Main->Create(&world.GetHeightField(), layers);
    m_Main->SetViewDistance(kViewDistance);
    ApplyDetailRange();
}

CVisTerrain::~CVisTerrain() {
    CConfig::GetInstance().RemoveListener(this);
    m_World.RemoveListener(static_cast<CGdWorldListener*>(this));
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

void CVisTerrain::ApplyDetailRange() {
    m_Main->SetDetailRange(CConfig::GetInstance().GetFloat(kConfigSection, kNearSectorKey, kDefaultNearSectorDistance));
}

void CVisTerrain::OnConfigChanged(const std::string& section, const std::string& key, CConfigValue) {
    if (SameKey(section, kConfigSection) && SameKey(key, kNearSectorKey)) ApplyDetailRange();
}

void CVisTerrain::OnDeviceReset() { m_Main->OnDeviceReset(); }

void CVisTerrain::OnGridChanged(CGdWorld*, const SGdCellRect& rect, uint32_t typesChanged) {
    const STrnRect r{rect.x0, rect.z0, rect.x1, rect.z1};
    if (typesChanged) m_Main->UpdateTextures(r);
    m_Main->UpdateHeights(r);
}

CGeoHeightFieldHit CVisTerrain::IntersectRay(const CGeoRay& ray) const {
    return m_World.GetHeightField().IntersectRay(ray, 0);
}
