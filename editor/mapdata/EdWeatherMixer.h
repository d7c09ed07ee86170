#pragma once

#include <memory>
#include <string>

#include "EdWeatherMixerBase.h"

class CEdUndoRedoWeather;
class CGdWeatherManager;
class QTreeWidgetItem;

// Where "Preview Weather" shows a weather file: CEdWeatherPreviewView loads it into the central view's
// visualisation (an empty name: the base lighting configuration alone); tests record the names instead.
class IEdWeatherPreview {
public:
    virtual ~IEdWeatherPreview() = default;
    virtual void LoadLitEnvironment(const std::string& weatherFile) = 0;
};

// The central view's visualisation; nothing without a view or a map.
class CEdWeatherPreviewView final : public IEdWeatherPreview {
public:
    void LoadLitEnvironment(const std::string& weatherFile) override;
};

// The weather mixer panel: edits the current map's weather schedule (CGdWeatherManager). Rows show the
// entries newest first, each with its position in the schedule in the hidden index column. One undo entry
// per showing of the panel: each showing, each weather undo or redo and each map change make a fresh pending
// CEdUndoRedoWeather and refill the list; the first change afterwards stores the schedule into it and pushes
// it. Without a weather manager the buttons do nothing. GUI thread only.
class CEdWeatherMixer : public CEdWeatherMixerBase {
public:
    static constexpr size_t kMaxEntries = 256;  // positions are one byte

    // Parent: the dock window. `preview` (not owned, must outlive the panel) null: the central view.
    explicit CEdWeatherMixer(QWidget* parent, IEdWeatherPreview* preview = nullptr);
    ~CEdWeatherMixer() override;

    // Rebuilds the rows from the schedule.
    void FillList();
    // Stores the schedule into the pending entry, pushes it and forgets it; nothing without one.
    void CommitPendingUndo();
    bool HasPendingUndo() const { return m_PendingUndo != nullptr; }

    void OnAddWeather() override;
    void OnEditWeather() override;
    void OnRemoveWeather() override;
    void OnPreviewWeather() override;
    // Takes the new map's schedule and shows it (as a showing of the panel does).
    void OnMapChanged() override;
    void OnUndoRedoWeatherChanged() override;

protected:
    // Becoming visible (not a window system's restore) starts a fresh pending entry and refills the list.
    void showEvent(QShowEvent* event) override;
    // The layout widget follows the panel's size.
    void resizeEvent(QResizeEvent* event) override;

private:
    void RenewPendingUndo();
    static unsigned RowIndex(const QTreeWidgetItem& row);

    CGdWeatherManager* m_pSchedule = nullptr;
    std::unique_ptr<CEdUndoRedoWeather> m_PendingUndo;
    CEdWeatherPreviewView m_ViewPreview;
    IEdWeatherPreview* m_pPreview;
};
