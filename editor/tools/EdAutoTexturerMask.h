#pragma once

#include <memory>
#include <string>

#include "EdAutoTexturerMaskBase.h"

class CEdAutoTexturerRules;
class CEdUndoRedoModifyTerrain;

// The "Auto Texturer" panel: picks a rule file (".at") in a folder, edits it as 8-bit text, saves it and
// runs it over the current map as one undo step ("Undo autotexturer"). Questions and messages go through
// CEdPrompt. The folder starts as the current product's "map" folder. GUI thread only.
class CEdAutoTexturerMask : public CEdAutoTexturerMaskBase {
    Q_OBJECT
public:
    // Parent: the dock window.
    explicit CEdAutoTexturerMask(QWidget* parent);
    ~CEdAutoTexturerMask() override;

    // The Save button reads "Save", or "Save*" while the text is unsaved.
    void SetSaved(bool saved);
    bool IsSaved() const { return m_Saved; }
    // The folder text, "/" unless it ends in one, then the file name of the combo box.
    std::string GetFilePath() const;
    // The folder's "*.at" names into the combo box; its current text stays. A folder the file system cannot
    // list gives an empty list.
    void RefreshFileList();
    // Every cell's current slot into the entry, row by row; one status step after each row.
    void RecordTextures(CEdUndoRedoModifyTerrain& entry);
    // The rule set of the last load; null before the first.
    const CEdAutoTexturerRules* GetRules() const { return m_Rules.get(); }

public slots:
    void OnRun() override;
    void OnSelectPath() override;
    void OnLoad() override;
    void OnSave() override;
    void OnTextChanged() override;

private:
    // The file's lines into the text view; reading stops at the end or at the first failure.
    void ReadText(const std::string& path);

    std::unique_ptr<CEdAutoTexturerRules> m_Rules;
    bool m_Saved = true;
};
