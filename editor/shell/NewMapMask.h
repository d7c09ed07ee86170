#pragma once

#include "EdTypes.h"
#include "NewMapMaskBase.h"

// The new-map dialog: Create hides it, then emits the chosen size; Cancel only hides it. The choice stays
// selected between uses. Made hidden by the main window (its parent), which shows it for "New map".
class CNewMapMask : public CNewMapMaskBase {
    Q_OBJECT
public:
    explicit CNewMapMask(QWidget* parent);
    ~CNewMapMask() override;

    void SetShown(bool shown);

signals:
    // Width and height of the map to create, in cells.
    void SigCreateMap(u32 width, u32 height);

protected slots:
    void OnOkPressed() override;
    void OnCancelPressed() override;
};
