#pragma once

#include <string>

#include "EdHeightMapExportBase.h"

// Writes the current map's heights as a grey PNG, one pixel per cell: the bottom row is cell row 0, a cell
// of height h is trunc(h × float(1 / hmax) × 255) in every channel (0 everywhere when hmax is 0). The main
// window makes one, shows it and runs Export on the GUI thread; the 3D view does not draw meanwhile.
class CEdHeightMapExport : public CEdHeightMapExportBase {
    Q_OBJECT
public:
    explicit CEdHeightMapExport(QWidget* parent);
    ~CEdHeightMapExport() override;

    // The file Export writes (bytes in the game's code page).
    void SetFileName(const std::string& path) { m_FileName = path; }
    const std::string& GetFileName() const { return m_FileName; }
    // Close disabled, status, progress and every field empty.
    void Reset();
    // Fills the fields, computes the highest cell and writes the picture. A target that cannot be written
    // ends in "Exporting heightmap... failed: " and the file system's message; nothing is thrown. Close is
    // enabled again and drawing resumes at 25 frames per second whatever happened.
    void Export();

private:
    std::string m_FileName;
};
