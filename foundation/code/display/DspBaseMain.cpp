/*
 * Holds the process's single display in one file-level pointer: CreateDisplay fills it,
 * DspGetDisplay hands it out and DestroyDisplay empties it. The base class methods here register
 * material handlers and count frames, while the device work belongs to the derived class that
 * CreateDisplay builds.
 */
#include "DspBaseMain.h"

#include "DspBaseMainDX9.h"
#include "DspSystem.h"

namespace {
CDspBaseMain* g_Display = nullptr;
}

CDspBaseMain::CDspBaseMain() = default;
CDspBaseMain::~CDspBaseMain() = default;

bool CDspBaseMain::RegisterMaterialHandler(CDspMaterialHandler* handler, std::int32_t& index) {
    index = m_MaterialHandlers.Add(handler);
    return index >= 0;
}

void CDspBaseMain::UnregisterMaterialHandler(std::int32_t index) { m_MaterialHandlers.Remove(index); }

bool CDspBaseMain::EndFrame() {
    ++m_FrameCounter;
    return true;
}

// The display must come from new, as in CreateDisplay, and no member may be touched after this
// call.
void CDspBaseMain::Release() { delete this; }

CDspBaseMain* DspGetDisplay() { return g_Display; }

bool CreateDisplay(std::uint32_t kind, gpu::IDspContextProvider* window, std::uint32_t creationArgument,
                   std::uint32_t shaderVersionLimit) {
    if (g_Display || kind != 0) return false;
    g_Display = new CDspBaseMainDX9(window, creationArgument, DspCreateSystem(window));
    g_Display->SetShaderVersionLimit(shaderVersionLimit);
    return true;
}

void DestroyDisplay() {
    if (!g_Display) return;
    // The global stays set while the display goes, so handlers and views can unregister from it.
    g_Display->Release();
    // With the pointer cleared, a later CreateDisplay can succeed again.
    g_Display = nullptr;
}
