#include "NewMapMask.h"

#include <QButtonGroup>

CNewMapMask::CNewMapMask(QWidget* parent) : CNewMapMaskBase(parent, nullptr, false) {}

CNewMapMask::~CNewMapMask() = default;

void CNewMapMask::SetShown(bool shown) {
    setVisible(shown);
}

void CNewMapMask::OnOkPressed() {
    u32 width = 256, height = 256;
    switch (m_pSizeButtons->checkedId()) {
        case 1:
            width = height = 512;
            break;
        case 2:
            height = 512;
            break;
        case 3:
            width = 512;
            break;
        default:  // 0 or nothing selected
            break;
    }
    // Hidden first: the map is built while the dialog is already gone.
    hide();
    emit SigCreateMap(width, height);
}

void CNewMapMask::OnCancelPressed() {
    hide();
}
