#include "GdJobVisuals.h"

namespace {
class CJobVisualsNull : public IGdJobVisuals {
public:
    void PlayEffect(const CGdEntityRef&, const CGdEntityRef&, const std::string&) override {}
    CGdPlayerBase* GetLocalPlayer() override { return nullptr; }
};

CJobVisualsNull g_Null;
IGdJobVisuals* g_Service = &g_Null;
}  // namespace

IGdJobVisuals& IGdJobVisuals::Get() {
    return *g_Service;
}

void IGdJobVisuals::Set(IGdJobVisuals* service) {
    g_Service = service ? service : &g_Null;
}
