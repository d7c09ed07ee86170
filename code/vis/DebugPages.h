#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DbgProfiler.h"
#include "DebugMain.h"

class CGdBuilding;
class CGdEntity;
class CGdEntityPositioned;
class CGdFigure;
class CGdObjectResource;
class CVisFigureBase;

// The debug overlay the editor opens with each map: the built-in pages over figures, objects, buildings,
// resources, world entities, terrain, the AI grid, combat, paths, the profiler and the editor's pathing and
// locator view. The pages only read. Page texts are built by the static Text functions so they can be
// checked without a display; everything drawn can also be recorded. GUI thread only.
class CDebugPages : public CDebugMain {
public:
    static constexpr int kPageCount = 11;
    static constexpr int kEditorPage = 10;
    static constexpr int kSteps = 20;
    enum EFlags : std::int32_t { FlagBlocking = 1, FlagLocators = 2 };

    // What a page drew, when a recorder is set.
    struct SDrawn {
        enum EKind { Text, Box, Mesh } kind = Text;
        std::string text;
        float x = 0.0f, y = 0.0f;
        bool offset = false;
        std::uint32_t colour = 0;
        bool operator==(const SDrawn&) const = default;
    };

    explicit CDebugPages(IDrwScene* scene);
    ~CDebugPages() override;

    void NextValue() override;
    void PreviousValue() override;
    // Sub-view count of a built-in page; 0 for the editor page and for pages registered by others.
    static int GetValueCount(int pageIndex);

    void SetFlags(std::int32_t bits) { m_Flags |= bits; }
    void ClearFlags(std::int32_t bits) { m_Flags &= ~bits; }
    bool HasFlags(std::int32_t bits) const { return (m_Flags & bits & 0xFF) == (bits & 0xFF); }
    bool HasAnyFlag() const { return m_Flags != 0; }
    std::int32_t GetFlags() const { return m_Flags; }

    void SetRecorder(std::vector<SDrawn>* recorder) { m_Recorder = recorder; }

    // The title line of a page at a value index.
    static std::string Title(int pageIndex, int valueIndex);
    // What an entity page draws at the anchor; empty when nothing.
    static std::string FigureText(int value, const CGdFigure& figure, const CMatVector3& visualPosition,
                                  const CVisFigureBase* visual, float clockSeconds);
    static std::string ObjectText(int value, const CGdEntityPositioned& object);
    static std::string BuildingText(int value, const CGdBuilding& building);
    static std::string ResourceText(int value, const CGdObjectResource& resource);
    static std::string WorldText(int value, const CGdEntity& entity);
    // Value 0: one text; value 1: one per set state bit.
    static std::vector<std::string> CombatTexts(int value, const CGdEntity& figure);

    // The profiler page's frame step with the game's current step, then its text (after the title).
    void UpdateProfiler(std::uint32_t currentStep);
    std::string ProfilerText(int value) const;
    const CDbgProfilerSnapshot& GetFrameSnapshot() const { return m_FrameSnapshot; }
    const CDbgProfilerSnapshot& GetStepSnapshot() const { return m_StepSnapshot; }
    float GetStepsSum() const { return m_StepsSum; }

    // Cells of the editor page's class-boundary view: the cells among `covered` (x, z fine-cell pairs)
    // whose 3 × 3 block does not share one class, with the cell's class (0 or 1 only).
    struct SBoundaryCell {
        int x = 0, z = 0;
        std::uint8_t cls = 0;
        bool operator==(const SBoundaryCell&) const = default;
    };
    template <class FClass>
    static std::vector<SBoundaryCell> BoundaryCells(const std::vector<std::pair<int, int>>& covered, FClass&& cls);

private:
    void Page(CDspView& view, int index);
    void EntityPage(CDspView& view, int index);
    void GridPage(CDspView& view, int index);
    void ProfilerPage(CDspView& view);
    void EditorPage(CDspView& view);
    void Emit(CDspView& view, const std::string& text, float x, float y, bool offset);
    void EmitBox(CDspView& view, const CGeoAABox& box);
    void EmitMesh(CDspView& view, const CMatMatrix43& transform, const CGeoMesh& mesh);
    void DrawLocators(CDspView& view, const CGdBuilding& building, bool axes);
    void DrawQuad(CDspView& view, CQuadMesh& mesh, const CMatMatrix43& frame, const CMatVector3& a,
                  const CMatVector3& b, const float rgb[3]);

    CDbgProfilerSnapshot m_FrameSnapshot;
    CDbgProfilerSnapshot m_StepSnapshot;
    std::uint32_t m_LastStep = 0;
    float m_Steps[kSteps] = {};
    std::int32_t m_StepsIndex = 0;
    float m_StepsSum = 0.0f;
    std::int32_t m_Flags = 0;
    std::vector<SDrawn>* m_Recorder = nullptr;
    std::unique_ptr<CQuadMesh> m_WireBox;
    std::unique_ptr<CQuadMesh> m_SolidBox;
};

template <class FClass>
std::vector<CDebugPages::SBoundaryCell> CDebugPages::BoundaryCells(const std::vector<std::pair<int, int>>& covered,
                                                                 FClass&& cls) {
    std::vector<SBoundaryCell> out;
    for (const auto& [x, z] : covered) {
        std::uint8_t block[9];
        int n = 0;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx) {
                const int cx = x + dx, cz = z + dz;
                block[n++] = (cx < 0 || cz < 0) ? std::uint8_t(255) : cls(cx, cz);
            }
        bool same = true;
        for (int i = 1; i < 9; ++i) same = same && block[i] == block[0];
        const std::uint8_t own = block[4];
        if (!same && own <= 1) out.push_back({x, z, own});
    }
    return out;
}

// Replaces the overlay of the open map with a fresh one carrying the built-in pages.
CDebugPages& CreateDebugPages(IDrwScene* scene);
// Null when the open overlay is none or a plain one.
CDebugPages* GetDebugPages();
