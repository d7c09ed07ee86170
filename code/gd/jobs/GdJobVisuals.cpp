/*
 * Keeps the process-wide visuals service pointer, which starts at a do-nothing object and returns
 * to it on null, so a caller of Get() needs no check.
 */
#include "GdJobVisuals.h"

namespace {
class CJobVisualsNull : public IGdJobVisuals {
public:
    void PlayEffect(const CGdEntityRef&, const CGdEntityRef&, const std::string&) override {}
    CGdPlayerBase* GetLocalPlayer() override { return nullptr; }
};

CJobVisualsNull g_VisualsNull;
IGdJobVisuals* g_VisualsService = &g_VisualsNull;
}  // namespace

IGdJobVisuals& IGdJobVisuals::Get() {
    return *g_VisualsService;
}

void IGdJobVisuals::Set(IGdJobVisuals* service) {
    g_VisualsService = service ? service : &g_VisualsNull;
}
