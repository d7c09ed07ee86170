#include "GdPathManagerService.h"

namespace {
class CPathManagerNull : public IGdPathManager {
public:
    void Create(uint16_t, uint16_t, const CGdBitGrid&) override {}
    void Destroy() override {}
    void SetBlocking(const SGdCellRect&, int32_t) override {}
    CPathRect* GetPathRect(float, float) const override { return nullptr; }
};

CPathManagerNull g_PathManagerNull;
IGdPathManager* g_PathManager = &g_PathManagerNull;
}  // namespace

IGdPathManager& IGdPathManager::Get() {
    return *g_PathManager;
}

void IGdPathManager::Set(IGdPathManager* service) {
    g_PathManager = service ? service : &g_PathManagerNull;
}
