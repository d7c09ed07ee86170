/*
 * Builds a single row of controls at fixed positions and then corrects the positions for texts
 * that need more room. The colour, track type and tag controls sit in a frame, while the check box
 * is a sibling of that frame. After languageChange has set the texts and EdFitTexts has fitted the
 * controls, the constructor moves the check box clear of the tag field and widens the row to hold
 * it.
 */
#include "EdTimeLayerParameterWidgetBase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {

QString TrTimeLayerParameterWidget(const char* text) {
    return QCoreApplication::translate("CEdTimeLayerParameterWidgetBase", text);
}

// Shared by the row and its controls, so changing it alters both together.
constexpr int kLayerRowHeight = 20;
// Between the tag field and the check box, as designed.
constexpr int kRotationGap = 10;

template <typename T>
T* Make(QWidget* parent, const char* name, int x, int width) {
    // Controls made here start at the top edge and fill the row's height; only the horizontal
    // place varies.
    return EdMakeChild<T>(parent, name, QRect(x, 0, width, kLayerRowHeight));
}

}  // namespace

CEdTimeLayerParameterWidgetBase::CEdTimeLayerParameterWidgetBase(QWidget* parent, const char* name,
                                                                 Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdTimeLayerParameterWidgetBase"));
    // Equal minimum and maximum heights fix the height, while the width remains free for the
    // parent to set.
    setMinimumSize(0, kLayerRowHeight);
    setMaximumSize(32767, kLayerRowHeight);

    // Spans 0 to 280 and so reaches under the check box, which starts at 220. Lying at x 0, the
    // frame gives its children the same x coordinates as the row, which the gap calculation below
    // relies on.
    m_pFrame = Make<QFrame>(this, "m_pFrame", 0, 280);
    m_pFrame->setFrameShape(QFrame::NoFrame);
    m_pFrame->setFrameShadow(QFrame::Raised);

    m_pComboColor = Make<QComboBox>(m_pFrame, "m_pComboColor", 0, 20);
    m_pComboColor->setEditable(false);
    m_pComboColor->setEnabled(false);
    m_pComboTrackType = Make<QComboBox>(m_pFrame, "m_pComboTrackType", 20, 80);
    m_pComboTrackType->setEditable(false);

    m_pLabelTag = EdMakeCaptionLabel(m_pFrame, "m_pLabelTag", QRect(110, 0, 40, kLayerRowHeight));

    m_pScriptTag = Make<QLineEdit>(m_pFrame, "m_pScriptTag", 150, 60);

    m_pRotation = Make<QCheckBox>(this, "m_pRotation", 220, 100);
    m_pRotation->setEnabled(false);

    // The texts have to be in place before EdFitTexts can fit the controls to them.
    languageChange();
    resize(QSize(320, kLayerRowHeight).expandedTo(minimumSizeHint()));
    EdFitTexts(*this);
    // The frame runs under the check box: what the fitting widened in the frame pushes the box over.
    const int free = m_pRotation->x() - (m_pScriptTag->geometry().right() + 1);
    if (free < kRotationGap) {
        // As designed the tag field ends at 210 and the box starts at 220, so the gap is 10 and
        // nothing moves. If fitting makes the field end at 230, the gap is −10 and the box moves
        // to 220 + 10 + 10 = 240.
        m_pRotation->move(m_pRotation->x() + kRotationGap - free, 0);
        // Keeps a parent layout from cutting off the moved box; right() is the last pixel inside,
        // hence the + 1.
        setMinimumWidth(std::max(minimumWidth(), m_pRotation->geometry().right() + 1));
        resize(std::max(width(), m_pRotation->geometry().right() + 1), height());
    }
}

CEdTimeLayerParameterWidgetBase::~CEdTimeLayerParameterWidgetBase() = default;

void CEdTimeLayerParameterWidgetBase::languageChange() {
    setWindowTitle(TrTimeLayerParameterWidget("Form1"));
    // Clearing drops the selection and the first text added becomes current, so a caller that
    // needs another track type must select it afterwards.
    m_pComboTrackType->clear();
    // The order of these four items must match ETrackType, which is read by combo index.
    m_pComboTrackType->addItem(TrTimeLayerParameterWidget("Fixed Position"));
    m_pComboTrackType->addItem(TrTimeLayerParameterWidget("Interpolated"));
    m_pComboTrackType->addItem(TrTimeLayerParameterWidget("JumpCut"));
    m_pComboTrackType->addItem(TrTimeLayerParameterWidget("ScriptTag"));
    m_pLabelTag->setText(TrTimeLayerParameterWidget("Tag"));
    m_pRotation->setText(TrTimeLayerParameterWidget("Rotate Relative"));
}
