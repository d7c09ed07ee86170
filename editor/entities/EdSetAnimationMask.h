#pragma once

#include <optional>
#include <string>
#include <vector>

#include "EdSetAnimationMaskBase.h"

class CGdFigure;

// The animation preview panel: while exactly one figure is selected it lists the ".ska" files its unit
// record's animation base names and plays the chosen one as a loop on the figure's visual; Copy puts the
// chosen path (from after its first "redist/", when it has one) into the clipboard. Changes no game data and
// records no undo entry. The figure is kept by reference, so a figure deleted meanwhile is simply not found.
// GUI thread only.
class CEdSetAnimationMask : public CEdSetAnimationMaskBase {
    Q_OBJECT
public:
    // Parent: the dock window.
    explicit CEdSetAnimationMask(QWidget* parent);
    ~CEdSetAnimationMask() override;

    // The animation file paths, in the order of the combo box entries.
    const std::vector<std::string>& GetAnimationPaths() const { return m_Paths; }
    // The figure served; null when none (or when it is gone).
    CGdFigure* GetFigure() const;

    // The base the files of a unit's animation base are listed by: the folder (up to and including its last
    // "/") plus the file-name prefix, hero bases collapsed to the shared hero names.
    static void SplitAnimationBase(const std::string& base, std::string& folder, std::string& prefix);
    // What Copy puts into the clipboard for a path.
    static std::string ClipboardText(const std::string& path);

public slots:
    void OnCopy() override;
    void OnAnimSelected() override;
    void OnSelectionChanged() override;

private:
    void FillAnimationList(const CGdFigure& figure);

    std::optional<CGdEntityRef> m_Figure;
    std::vector<std::string> m_Paths;
};
