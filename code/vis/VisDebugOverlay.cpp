/*
 * Keeps the pointer to the installed overlay, which starts at a static null object so that Get can
 * return a reference at any time.
 */
#include "VisDebugOverlay.h"

namespace {
class CNullDebugOverlay final : public IVisDebugOverlay {
public:
    int RegisterPage(FPage) override { return 0; }
    void UnregisterPage(int) override {}
    void DrawText(CDspView&, const std::string&, float, float, bool) override {}
    void AddLabel(const std::string&, const CMatVector3&) override {}
};

CNullDebugOverlay g_NullOverlay;
IVisDebugOverlay* g_Overlay = &g_NullOverlay;
}  // namespace

void IVisDebugOverlay::Set(IVisDebugOverlay* overlay) { g_Overlay = overlay ? overlay : &g_NullOverlay; }

IVisDebugOverlay& IVisDebugOverlay::Get() { return *g_Overlay; }

// m_Overlay must stay declared before m_Id, whose initialiser already uses it.
CVisDebugPage::CVisDebugPage(IVisDebugOverlay::FPage page)
    : m_Overlay(&IVisDebugOverlay::Get()), m_Id(m_Overlay->RegisterPage(std::move(page))) {}

CVisDebugPage::~CVisDebugPage() {
    // A replaced overlay may already be destroyed, so its pointer is only compared.
    if (&IVisDebugOverlay::Get() == m_Overlay) m_Overlay->UnregisterPage(m_Id);
}
