/*
 * Builds one row of controls, 20 pixels high, for a time layer: colour, track type, script tag and
 * a rotation check box. The constructor places everything at fixed positions and then calls
 * languageChange, which supplies the texts, so all controls have to exist by then.
 */
#include "EdTimeLayerParameterWidgetBase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("CEdTimeLayerParameterWidgetBase", text);
}

constexpr int kRowHeight = 20;

// Makes a child at the left end `x` of the row, at full row height. The Qt parent owns it and
// deletes it.
template <typename T>
T* Make(QWidget* parent, const char* name, int x, int width) {
    auto* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, 0, width, kRowHeight);
    return widget;
}

}  // namespace

CEdTimeLayerParameterWidgetBase::CEdTimeLayerParameterWidgetBase(QWidget* parent, const char* name,
                                                                 Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdTimeLayerParameterWidgetBase"));
    // Equal minimum and maximum heights fix the height, while the width stays free.
    setMinimumSize(0, kRowHeight);
    setMaximumSize(32767, kRowHeight);

    m_pFrame = Make<QFrame>(this, "m_pFrame", 0, 280);
    m_pFrame->setFrameShape(QFrame::NoFrame);
    m_pFrame->setFrameShadow(QFrame::Raised);

    m_pComboColor = Make<QComboBox>(m_pFrame, "m_pComboColor", 0, 20);
    m_pComboColor->setEditable(false);
    m_pComboColor->setEnabled(false);
    m_pComboTrackType = Make<QComboBox>(m_pFrame, "m_pComboTrackType", 20, 80);
    m_pComboTrackType->setEditable(false);

    m_pLabelTag = Make<QLabel>(m_pFrame, "m_pLabelTag", 110, 40);
    // Without this the label would not paint the palette's window colour set below.
    m_pLabelTag->setAutoFillBackground(true);
    QPalette palette = m_pLabelTag->palette();
    palette.setColor(QPalette::Window, QColor(183, 186, 204));
    m_pLabelTag->setPalette(palette);
    m_pLabelTag->setFrameShape(QFrame::Box);

    m_pScriptTag = Make<QLineEdit>(m_pFrame, "m_pScriptTag", 150, 60);

    // A child of the row itself, not of the frame. It spans 220 to 320 and so reaches past the
    // frame's end at 280.
    m_pRotation = Make<QCheckBox>(this, "m_pRotation", 220, 100);
    m_pRotation->setEnabled(false);

    languageChange();
    resize(QSize(320, kRowHeight).expandedTo(minimumSizeHint()));
}

CEdTimeLayerParameterWidgetBase::~CEdTimeLayerParameterWidgetBase() = default;

void CEdTimeLayerParameterWidgetBase::languageChange() {
    setWindowTitle(Tr("Form1"));
    // Cleared first so that a second call does not double the entries. This also puts the
    // selection back to the first one. The order fixes the indices, from 0 for "Fixed Position" to
    // 3 for "ScriptTag".
    m_pComboTrackType->clear();
    m_pComboTrackType->addItem(Tr("Fixed Position"));
    m_pComboTrackType->addItem(Tr("Interpolated"));
    m_pComboTrackType->addItem(Tr("JumpCut"));
    m_pComboTrackType->addItem(Tr("ScriptTag"));
    m_pLabelTag->setText(Tr("Tag"));
    m_pRotation->setText(Tr("Rotate Relative"));
}
