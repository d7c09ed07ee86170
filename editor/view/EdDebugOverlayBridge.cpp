/*
 * Forwards debug drawing calls to whichever overlay is open at the moment of the call.
 * GetDebugOverlay is asked anew each time and its result is not kept, so a map change leaves no
 * stale pointer here. Functions with a result return 0 when no overlay is open.
 */
#include "EdDebugOverlayBridge.h"

#include "DebugMain.h"

// The old overlay is read in the initialiser, before Set replaces it. Bridges that overlap must be
// destroyed in reverse order, since each puts back the one it found.
CEdDebugOverlayBridge::CEdDebugOverlayBridge() : m_Previous(&IVisDebugOverlay::Get()) { IVisDebugOverlay::Set(this); }

CEdDebugOverlayBridge::~CEdDebugOverlayBridge() { IVisDebugOverlay::Set(m_Previous); }

int CEdDebugOverlayBridge::RegisterPage(FPage page) {
    CDebugMain* overlay = GetDebugOverlay();
    // A page offered while no overlay is open is dropped, not kept for a later one.
    return overlay ? overlay->RegisterPage(std::move(page)) : 0;
}

void CEdDebugOverlayBridge::UnregisterPage(int id) {
    if (CDebugMain* overlay = GetDebugOverlay()) overlay->UnregisterPage(id);
}

void CEdDebugOverlayBridge::DrawText(CDspView& view, const std::string& text, float x, float y, bool offset) {
    if (CDebugMain* overlay = GetDebugOverlay()) overlay->DrawText(view, text, x, y, offset);
}

void CEdDebugOverlayBridge::AddLabel(const std::string& text, const CMatVector3& position) {
    if (CDebugMain* overlay = GetDebugOverlay()) overlay->AddLabel(text, position);
}

int CEdDebugOverlayBridge::Draw(CDspView& view) {
    CDebugMain* overlay = GetDebugOverlay();
    return overlay ? overlay->Draw(view) : 0;
}

int CEdDebugOverlayBridge::GetValueIndex() const {
    const CDebugMain* overlay = GetDebugOverlay();
    return overlay ? overlay->GetValueIndex() : 0;
}

void CEdDebugOverlayBridge::SetValueIndex(int index) {
    if (CDebugMain* overlay = GetDebugOverlay()) overlay->SetValueIndex(index);
}
