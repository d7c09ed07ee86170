#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Config.h"
#include "MatVector2.h"
#include "MatVector3.h"

class CDrwBatchRenderer;
class CDrwNode;
class CDrwRenderContext;
class CDspDebugMaterial;
class CDspDynamicMesh;
class CDspView;
class CGeoMesh;
class CQuadMesh;
class CUIFont;
class IDrwScene;
struct CGeoAABox;
struct CMatMatrix43;

// The on-screen debug overlay over the 3D view: a registry of pages (callbacks given the view; one is shown
// at a time, each with sub-views chosen by a value index) and the drawing operations pages use: screen text
// and numbers in the system font, box outlines, meshes, world-anchored labels, projection to the screen and
// the draw nodes in view. Text goes into a batch renderer flushed by the next Draw. The page and value index
// are kept in the user configuration (section "DebugMain"). GUI thread only.
class CDebugMain : public CConfigListener {
public:
    using FPage = std::function<void(CDspView&)>;
    static constexpr const char* kFontFile = "base\\ui\\fonts\\system.dft";
    static constexpr float kFontSize = 16.0f;

    // Loads the system font at size 16 (a font that cannot be loaded is logged and no text is drawn), creates
    // the "Debug" view when a display exists, the box mesh, the mesh ring, the material and the render context,
    // and reads the two indices from the configuration (writing missing keys back). The scene is not owned
    // and may be null. Destroy the overlay before the display.
    explicit CDebugMain(IDrwScene* scene);
    ~CDebugMain() override;
    CDebugMain(const CDebugMain&) = delete;
    CDebugMain& operator=(const CDebugMain&) = delete;

    // → the new page's id (from 1 upwards).
    int RegisterPage(FPage page);
    // Removes that page only; the page index may then point past the last page (Draw starts over at 0).
    void UnregisterPage(int id);

    // With no page registered, the four paging operations change nothing.
    // Next page: value index 0, page index + 1 wrapping to 0; stores the page index.
    void NextPage();
    // Previous page: page index − 1 wrapping to the last; the value index stays; stores the page index.
    void PreviousPage();
    // Here only store the value index; overlays with value counts per page replace them.
    virtual void NextValue();
    virtual void PreviousValue();
    // The text colour: the next of the three colours.
    void CycleColour();
    // While the page index is valid it becomes `index`; → the previous page index.
    int SelectPage(int index);

    // The frame step: begins the view (0 when that fails), runs the shown page, draws the text gathered so
    // far, queues this frame's labels as text for the next flush, ends the view. → 1 when drawn.
    int Draw(CDspView& view);

    // Drawing for pages. Text positions are pixels from the top left (the pen is the text's baseline); with
    // `offset` the text offset is added.
    void DrawText(CDspView& view, const std::string& text, float x, float y, bool offset);
    // Whole numbers without decimals, others with two.
    static std::string FormatNumber(float value);
    void DrawNumber(CDspView& view, float value, float x, float y, bool offset);
    // With colour index 1 or 2 that colour for this number; 0 keeps the current colour.
    void DrawNumber(CDspView& view, float value, float x, float y, bool offset, int colourIndex);
    void DrawBox(CDspView& view, const CGeoAABox& box);
    // Colour A8R8G8B8 (alpha not used).
    void DrawBoxColoured(CDspView& view, std::uint32_t colour, const CGeoAABox& box);
    // Meshes beyond the overlay's mesh ring (1 MiB of vertices, 128 KiB of indices) are not drawn.
    void DrawMesh(CDspView& view, const CMatMatrix43& transform, const CGeoMesh& geometry);
    void AddLabel(const std::string& text, const CMatVector3& position);
    // The point's pixel position through the view camera's view-projection and the viewport size.
    static CMatVector2 WorldToScreen(const CDspView& view, const CMatVector3& point);
    // The scene's draw nodes inside the view frustum with its far plane at 4000 (none without a scene).
    std::vector<CDrwNode*> VisitScene(const CDspView& view) const;

    void SetScene(IDrwScene* scene) { m_Scene = scene; }
    IDrwScene* GetScene() const { return m_Scene; }
    void SetTextOffset(float x, float y) { m_TextOffset = {x, y}; }
    const CMatVector2& GetTextOffset() const { return m_TextOffset; }
    // Overlays with their own palette set the three colours (A8R8G8B8); indices outside 0..2 are ignored.
    void SetColour(int index, std::uint32_t colour);
    std::uint32_t GetColour() const { return m_Colours[m_ColourIndex]; }

    int GetPageIndex() const { return m_PageIndex; }
    int GetValueIndex() const { return m_ValueIndex; }
    void SetValueIndex(int index) { m_ValueIndex = index; }
    int GetColourIndex() const { return m_ColourIndex; }
    std::size_t GetPageCount() const { return m_Pages.size(); }
    const CUIFont* GetFont() const { return m_Font.get(); }
    const CDrwBatchRenderer& GetBatchRenderer() const { return *m_Batch; }
    std::size_t GetLabelCount() const { return m_Labels.size(); }

protected:
    void StorePageIndex();
    void StoreValueIndex();

private:
    struct SLabel {
        std::string text;
        CMatVector3 position;
    };

    std::vector<SLabel> m_Labels;
    std::unique_ptr<CDrwBatchRenderer> m_Batch;
    std::unique_ptr<CUIFont> m_Font;
    CDspView* m_View = nullptr;
    std::map<int, FPage> m_Pages;
    int m_PageIndex = 0;
    int m_ValueIndex = 0;
    int m_ColourIndex = 0;
    std::uint32_t m_Colours[3] = {0xFFFFFFFFu, 0xFF000000u, 0xFFFF32FFu};
    std::unique_ptr<CQuadMesh> m_QuadMesh;
    CMatVector2 m_TextOffset;
    int m_LastPageId = 0;
    std::unique_ptr<CDspDebugMaterial> m_Material;
    std::unique_ptr<CDspDynamicMesh> m_Mesh;
    std::unique_ptr<CDrwRenderContext> m_Context;
    IDrwScene* m_Scene = nullptr;
};

// The process-wide overlay of the open map: made for each new or loaded map and destroyed before the next
// one and before the display. Create replaces (and deletes) an overlay that still exists: a plain CDebugMain,
// or what `make` builds (the overlay with the built-in pages lives above this library). GUI thread only.
CDebugMain& CreateDebugOverlay(IDrwScene* scene);
CDebugMain& CreateDebugOverlay(IDrwScene* scene, const std::function<std::unique_ptr<CDebugMain>(IDrwScene*)>& make);
void DestroyDebugOverlay();
// Null while none exists.
CDebugMain* GetDebugOverlay();
