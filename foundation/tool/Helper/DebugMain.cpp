/*
 * Runs a debug overlay whose registered callbacks draw into a view, one page per frame. Draw picks
 * the page at the current index, lets it gather text and render boxes or meshes, flushes the text
 * batch, and then turns the labels into text for the following flush. The text functions share the
 * batch and the current colour, and the paging functions share indices that are kept in the
 * configuration. A single static pointer owns the process-wide overlay, which the create and
 * destroy functions replace or clear.
 */
#include "DebugMain.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "BaseStreamException.h"
#include "DbgLogger.h"
#include "DrwBatchRenderer.h"
#include "DrwRenderContext.h"
#include "DspBaseMain.h"
#include "DspMesh.h"
#include "DspStdMaterials.h"
#include "DspView.h"
#include "GeoAABox.h"
#include "GeoFrustum.h"
#include "GeoMesh.h"
#include "IDrwScene.h"
#include "MatMatrix43.h"
#include "MatMatrix44.h"
#include "QuadMesh.h"
#include "SceDAQ.h"
#include "UIFont.h"

namespace {

constexpr const char* kSection = "DebugMain";
constexpr const char* kPageKey = "OptionFunctionIndex";
constexpr const char* kValueKey = "OptionValueIndex";
constexpr float kSceneFar = 4000.0f;

// The pointer lives inside the function, so it is constructed on first use, whatever the order of
// static initialisation elsewhere.
std::unique_ptr<CDebugMain>& Overlay() {
    static std::unique_ptr<CDebugMain> overlay;
    return overlay;
}

}  // namespace

CDebugMain& CreateDebugOverlay(IDrwScene* scene) {
    return CreateDebugOverlay(scene, [](IDrwScene* s) { return std::make_unique<CDebugMain>(s); });
}

CDebugMain& CreateDebugOverlay(IDrwScene* scene, const std::function<std::unique_ptr<CDebugMain>(IDrwScene*)>& make) {
    Overlay().reset();  // the old one's view and font go first
    // While `make` runs, and afterwards if it throws, GetDebugOverlay returns null, because the
    // pointer is assigned only once the new overlay is complete.
    Overlay() = make(scene);
    return *Overlay();
}

void DestroyDebugOverlay() { Overlay().reset(); }

CDebugMain* GetDebugOverlay() { return Overlay().get(); }

CDebugMain::CDebugMain(IDrwScene* scene)
    : m_Batch(std::make_unique<CDrwBatchRenderer>()), m_Scene(scene) {
    try {
        m_Font = std::make_unique<CUIFont>(kFontFile);
        m_Font->SetSize(kFontSize, 0.0f);
    } catch (const std::runtime_error& e) {
        // The overlay still pages, draws boxes and meshes; only its text is missing.
        CDbgLogger::GetInstance().Log(CDbgLogger::LEVEL_ERROR, "DebugMain",
                                      "No overlay text, the font did not load: " + BaseDescribeException(e));
    }
    // Without a display m_View stays null, which the destructor checks before releasing it.
    if (CDspBaseMain* display = DspGetDisplay()) m_View = display->CreateView("Debug", -1, 0);
    m_QuadMesh = std::make_unique<CQuadMesh>(true);
    m_Mesh = std::make_unique<CDspDynamicMesh>(0x100000, 0x20000);
    m_Material = std::make_unique<CDspDebugMaterial>();
    m_Context = std::make_unique<CDrwRenderContext>();
    CConfig& config = CConfig::GetInstance();
    // No page is registered yet, so the stored index cannot be checked here; Draw does that once
    // pages exist.
    m_PageIndex = config.GetInt(kSection, kPageKey, 0);
    m_ValueIndex = config.GetInt(kSection, kValueKey, 0);
}

// The explicit resets fix the teardown order instead of leaving it to the reverse order of the
// members. The view is a raw pointer and has to be given back through Release.
CDebugMain::~CDebugMain() {
    m_Context.reset();
    m_Mesh.reset();
    m_Material.reset();
    m_QuadMesh.reset();
    if (m_View) m_View->Release();
    m_Font.reset();
    m_Batch.reset();
    m_Pages.clear();
    m_Labels.clear();
}

// ---- pages ----

int CDebugMain::RegisterPage(FPage page) {
    // Ids only grow and are not reused after removal. The map sorts by id, so pages stay in
    // registration order, and the page index is a position in that order, not an id: with ids 1
    // and 3 left, index 1 shows page 3.
    m_Pages[++m_LastPageId] = std::move(page);
    return m_LastPageId;
}

void CDebugMain::UnregisterPage(int id) { m_Pages.erase(id); }

void CDebugMain::StorePageIndex() { CConfig::GetInstance().SetInt(kSection, kPageKey, m_PageIndex); }

void CDebugMain::StoreValueIndex() { CConfig::GetInstance().SetInt(kSection, kValueKey, m_ValueIndex); }

void CDebugMain::NextPage() {
    const int count = static_cast<int>(m_Pages.size());
    if (count == 0) return;  // nothing to page through: no division by zero
    m_ValueIndex = 0;
    // With three pages, index 2 goes to (2 + 1) % 3 = 0, and a negative index also starts at 0.
    // The value index is reset in memory only; just the page index is stored.
    m_PageIndex = m_PageIndex < 0 ? 0 : (m_PageIndex + 1) % count;
    StorePageIndex();
}

void CDebugMain::PreviousPage() {
    const int count = static_cast<int>(m_Pages.size());
    if (count == 0) return;
    // With three pages, index 0 wraps to 2. An index left too high by removed pages also lands on
    // the last page.
    m_PageIndex = m_PageIndex - 1 < 0 || m_PageIndex > count ? count - 1 : m_PageIndex - 1;
    StorePageIndex();
}

void CDebugMain::NextValue() { StoreValueIndex(); }

void CDebugMain::PreviousValue() { StoreValueIndex(); }

void CDebugMain::CycleColour() { m_ColourIndex = (m_ColourIndex + 1) % 3; }

void CDebugMain::SetColour(int index, std::uint32_t colour) {
    if (index >= 0 && index < 3) m_Colours[index] = colour;
}

int CDebugMain::SelectPage(int index) {
    const int previous = m_PageIndex;
    // The choice is not written to the configuration. Draw returns to page 0 if `index` turns out
    // to be outside the registered pages.
    if (m_PageIndex < static_cast<int>(m_Pages.size())) m_PageIndex = index;
    return previous;
}

// ---- the frame ----

int CDebugMain::Draw(CDspView& view) {
    // When the view cannot begin, the labels are kept for a later frame and End is not called.
    if (!view.Begin(1)) return 0;
    if (!m_Pages.empty()) {
        // Must come before std::next, which would otherwise step outside the map. The corrected
        // index is not stored.
        if (m_PageIndex < 0 || m_PageIndex >= static_cast<int>(m_Pages.size())) m_PageIndex = 0;
        auto page = std::next(m_Pages.begin(), m_PageIndex);
        if (page->second) page->second(view);
    }
    m_Context->Reset();
    // Flushing after the page callback puts the page's own text on screen in the same frame.
    m_Batch->Flush(view, *m_Context, true);
    // Labels become text now and are drawn by the next frame's flush.
    for (const SLabel& label : m_Labels) {
        const CMatVector2 at = WorldToScreen(view, label.position);
        DrawText(view, "+", at.x, at.y, false);
        DrawText(view, label.text, at.x, at.y - 10.0f, false);
    }
    // Labels last for one drawn frame, so a page has to add them again each time it runs.
    m_Labels.clear();
    view.End();
    return 1;
}

// ---- drawing for pages ----

void CDebugMain::DrawText(CDspView& view, const std::string& text, float x, float y, bool offset) {
    if (!m_Font) return;
    if (offset) {
        x += m_TextOffset.x;
        y += m_TextOffset.y;
    }
    // Taken after the offset is added, so the line start passed on for each character includes it.
    const float startX = x;
    const std::uint32_t colour = m_Colours[m_ColourIndex];
    // Reading the bytes as unsigned keeps character codes above 127 from turning negative.
    for (unsigned char c : text) m_Font->LayoutChar(*m_Batch, view, 1, c, 0, colour, x, y, startX, nullptr);
}

std::string CDebugMain::FormatNumber(float value) {
    char text[64];
    if (value == 0.0f) value = 0.0f;  // no "-0"
    // 3 prints as "3", 2.5 as "2.50". Infinity minus itself is NaN, so infinities take the second
    // branch. The largest float has 39 digits and fits the buffer.
    if (value - std::floor(value) == 0.0f)
        std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
    else
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return text;
}

void CDebugMain::DrawNumber(CDspView& view, float value, float x, float y, bool offset) {
    DrawText(view, FormatNumber(value), x, y, offset);
}

void CDebugMain::DrawNumber(CDspView& view, float value, float x, float y, bool offset, int colourIndex) {
    const int current = m_ColourIndex;
    // The shared colour index is switched for this one number and put back below, so later text
    // keeps its colour.
    if (colourIndex > 0 && colourIndex < 3) m_ColourIndex = colourIndex;
    DrawNumber(view, value, x, y, offset);
    m_ColourIndex = current;
}

void CDebugMain::DrawBox(CDspView& view, const CGeoAABox& box) { DrawBoxColoured(view, m_Colours[m_ColourIndex], box); }

void CDebugMain::DrawBoxColoured(CDspView& view, std::uint32_t colour, const CGeoAABox& box) {
    m_QuadMesh->SetSize(box.min, box.max);
    // 0xFFFF32FF gives red 1, green 50 / 255 ≈ 0.196 and blue 1.
    const float rgb[3] = {static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                          static_cast<float>((colour >> 8) & 0xFF) / 255.0f, static_cast<float>(colour & 0xFF) / 255.0f};
    m_QuadMesh->SetColor(rgb);
    m_QuadMesh->Draw(view, CMatMatrix43());
}

void CDebugMain::DrawMesh(CDspView& view, const CMatMatrix43& transform, const CGeoMesh& geometry) {
    const auto& vertices = geometry.GetVertices();
    const auto& indices = geometry.GetIndices();
    if (vertices.empty()) return;
    // If either upload fails, the function returns before it changes the view's world matrix.
    if (!m_Mesh->SetVertices(vertices.data(), static_cast<std::uint32_t>(vertices.size()), 16, 1)) return;
    if (!m_Mesh->SetIndices(indices.data(), static_cast<std::uint32_t>(indices.size()))) return;
    m_Mesh->SetPrimitiveKind(DSP_PRIM_TRIANGLELIST);
    view.SetWorldMatrix(transform);
    m_Mesh->Render(view, *m_Context, *m_Material, nullptr, 0);
}

void CDebugMain::AddLabel(const std::string& text, const CMatVector3& position) { m_Labels.push_back({text, position}); }

CMatVector2 CDebugMain::WorldToScreen(const CDspView& view, const CMatVector3& p) {
    const CMatMatrix44 m = view.GetCamera().GetViewProjectionMatrix();
    // The point is a row vector with an implied fourth component of 1, so row 3 adds the
    // translation. The depth column is left out because only the pixel position is wanted.
    const float X = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    const float Y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    const float W = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    const CDspViewport& viewport = view.GetViewport();
    // Maps −1..1 to pixels with y turned downwards: in an 800 × 600 viewport, X / W = 0 gives 400
    // and Y / W = 1 gives 0, the top edge.
    return {(X / W + 1.0f) * static_cast<float>(viewport.width) * 0.5f,
            (1.0f - Y / W) * static_cast<float>(viewport.height) * 0.5f};
}

std::vector<CDrwNode*> CDebugMain::VisitScene(const CDspView& view) const {
    std::vector<CDrwNode*> nodes;
    if (!m_Scene) return nodes;
    // Works on a copy, so moving the far plane leaves the view's own frustum unchanged.
    CGeoFrustum frustum = view.GetFrustum();
    frustum.AdjustProjection(kSceneFar);
    m_Scene->GetDAQ().VisitCell(frustum, CSceDAQNodeData{}, 1, nodes);
    return nodes;
}
