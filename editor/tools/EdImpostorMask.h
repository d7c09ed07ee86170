#pragma once

#include <string>
#include <vector>

#include "EdImpostorBase.h"

// The texture pairs under R + "/gfx/common/" (R the product hub's current folder): for every listed name with
// "_sh4" whose pair N + "_color_depth" + E (the same extension, compared byte for byte) is listed too, the
// prefix R + "/gfx/common/" + N, in listing order.
std::vector<std::string> EdImpostorPairNames();

// The backdrop settings dialog: places a backdrop (an impostor entity with a tag) at a bearing and distance
// from the map centre. Modeless, made once by the main window. No undo entry is recorded. GUI thread only.
class CEdImpostorMask : public CEdImpostorBase {
    Q_OBJECT
public:
    explicit CEdImpostorMask(QWidget* parent = nullptr);
    ~CEdImpostorMask() override;

    // Fills the name list again and shows the dialog.
    void ShowDialog();
    void FillNames();

public slots:
    void OnCancel() override;
    // Refusals are "Error" boxes through CEdPrompt ("Tag is empty !", "Tag already exists !", "Name is empty").
    void OnMake() override;
    void OnUpdate() override;
};
