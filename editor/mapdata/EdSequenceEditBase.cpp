/*
 * Builds the widgets of the cutscene panel and of its timeline settings dialog, wires their
 * signals to virtual slots and sets their texts. Each constructor creates its children, calls
 * languageChange so that the texts exist before the initial size is worked out, and connects the
 * signals last. User actions go from a child's signal through a member pointer to a virtual slot,
 * so an override in a subclass runs without a connection of its own. The slot bodies here are
 * stand-alone warnings generated by one macro. The dialog keeps no result beyond accept or reject
 * and the text left in its fields.
 */
#include "EdSequenceEditBase.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {

// The context is spelled out, so lookups use "CEdSequenceEditBase" whatever the dynamic class of
// the panel is. It has to match the context name in the translation files; without a match Qt
// returns the source text.
QString TrSequenceEdit(const char* text) {
    return QCoreApplication::translate("CEdSequenceEditBase", text);
}

// The dialog has a translation context of its own, so a text it shares with the panel, such as
// "Timeline View Settings", needs an entry in both contexts.
QString TrSettings(const char* text) {
    return QCoreApplication::translate("CEdTimelineViewSettingsBase", text);
}

// A value label: framed box on the forms' label colour.
QLabel* MakeValueLabel(QWidget* parent, const char* name) {
    // The empty rectangle is enough because the grid layout that receives the label sets its
    // geometry.
    return EdMakeCaptionLabel(parent, name, QRect());
}

}  // namespace

CEdSequenceEditBase::CEdSequenceEditBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    // A null name falls back to the class name, since the object name is what findChild and style
    // sheet selectors go by.
    setObjectName(QString::fromLatin1(name ? name : "CEdSequenceEditBase"));
    setMinimumSize(1000, 200);

    m_pSplitter = EdMakeChild<QSplitter>(this, "m_pSplitter");
    m_pSplitter->setOrientation(Qt::Horizontal);

    // A widget created as a child of a QSplitter becomes its next pane, so creation order decides
    // the sides: the take list is made first and stands left, the timeline side follows.
    m_pLayoutTakeListWidget = EdMakeChild<QWidget>(m_pSplitter, "m_pLayoutTakeListWidget");
    m_pLayoutTakeList = new QVBoxLayout(m_pLayoutTakeListWidget);
    m_pLayoutTakeList->setObjectName(QStringLiteral("m_pLayoutTakeList"));
    m_pLayoutTakeList->setContentsMargins(0, 0, 0, 0);

    m_pListTakes = EdMakeChild<QTreeWidget>(m_pLayoutTakeListWidget, "m_pListTakes");
    m_pListTakes->setColumnCount(2);
    m_pListTakes->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pListTakes->setAllColumnsShowFocus(true);
    m_pListTakes->setRootIsDecorated(false);
    m_pListTakes->setFrameShape(QFrame::StyledPanel);
    m_pListTakes->setFrameShadow(QFrame::Sunken);
    m_pLayoutTakeList->addWidget(m_pListTakes);

    // The row is created without a parent; addLayout below hands it to the column. Its buttons are
    // children of the pane widget, as a layout only arranges widgets and never owns them.
    m_pLayout13 = new QHBoxLayout();
    m_pLayout13->setObjectName(QStringLiteral("layout13"));
    m_pBtnInsertTake = EdMakeChild<QPushButton>(m_pLayoutTakeListWidget, "m_pBtnInsertTake");
    m_pBtnRemoveTake = EdMakeChild<QPushButton>(m_pLayoutTakeListWidget, "m_pBtnRemoveTake");
    m_pLayout13->addWidget(m_pBtnInsertTake);
    m_pLayout13->addWidget(m_pBtnRemoveTake);
    m_pLayoutTakeList->addLayout(m_pLayout13);
    m_pLayoutTakeList->addItem(new QSpacerItem(20, 16, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_pLayout12 = new QHBoxLayout();
    m_pLayout12->setObjectName(QStringLiteral("layout12"));
    m_pBtnSaveTake = EdMakeChild<QPushButton>(m_pLayoutTakeListWidget, "m_pBtnSaveTake");
    m_pBtnReloadTakes = EdMakeChild<QPushButton>(m_pLayoutTakeListWidget, "m_pBtnReloadTakes");
    m_pLayout12->addWidget(m_pBtnSaveTake);
    m_pLayout12->addWidget(m_pBtnReloadTakes);
    m_pLayoutTakeList->addLayout(m_pLayout12);

    m_pLayoutTimelineWidget = EdMakeChild<QWidget>(m_pSplitter, "m_pLayoutTimelineWidget");
    m_pLayoutTimeline = new QGridLayout(m_pLayoutTimelineWidget);
    m_pLayoutTimeline->setObjectName(QStringLiteral("m_pLayoutTimeline"));
    m_pLayoutTimeline->setContentsMargins(0, 0, 0, 0);

    m_pFrameTimeLine = EdMakeChild<QFrame>(m_pLayoutTimelineWidget, "m_pFrameTimeLine");
    // Disabling a widget disables its children too, so whatever is placed in this frame stays
    // inert until the frame itself is enabled. Nothing in this class does that; the key group
    // below starts the same way.
    m_pFrameTimeLine->setEnabled(false);
    m_pFrameTimeLine->setMinimumSize(640, 120);
    m_pFrameTimeLine->setFrameShape(QFrame::NoFrame);
    m_pFrameTimeLine->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Spans all four columns, because the bottom row fills columns 0 to 3 with the take length,
    // the settings button, the FOV reset and the cut bar box.
    m_pLayoutTimeline->addWidget(m_pFrameTimeLine, 0, 0, 1, 4);

    m_pGroupKeyframe = EdMakeChild<QGroupBox>(m_pLayoutTimelineWidget, "m_pGroupKeyframe");
    m_pGroupKeyframe->setEnabled(false);
    m_pGroupKeyframeLayout = new QGridLayout(m_pGroupKeyframe);
    m_pGroupKeyframeLayout->setObjectName(QStringLiteral("m_pGroupKeyframeLayout"));
    // Takes the member pointers by reference and fills them in. Each pair uses two columns: a call
    // with column 4 puts the label in 4 and its edit in 5. The four calls therefore occupy columns
    // 0 to 7 and leave 8 for the camera edit button.
    auto value = [this](const char* labelName, QLabel*& label, const char* editName, QLineEdit*& edit,
                        int column) {
        label = MakeValueLabel(m_pGroupKeyframe, labelName);
        edit = EdMakeChild<QLineEdit>(m_pGroupKeyframe, editName);
        m_pGroupKeyframeLayout->addWidget(label, 0, column);
        m_pGroupKeyframeLayout->addWidget(edit, 0, column + 1);
    };
    value("m_pLabelValueX", m_pLabelValueX, "m_pValueX", m_pValueX, 0);
    value("m_pLabelValueY", m_pLabelValueY, "m_pValueY", m_pValueY, 2);
    value("m_pLabelValueZ", m_pLabelValueZ, "m_pValueZ", m_pValueZ, 4);
    value("m_pLabelFoV", m_pLabelFoV, "m_pFoV", m_pFoV, 6);
    m_pBtnCameraEdit = EdMakeChild<QPushButton>(m_pGroupKeyframe, "m_pBtnCameraEdit");
    m_pBtnCameraEdit->setCheckable(true);
    m_pGroupKeyframeLayout->addWidget(m_pBtnCameraEdit, 0, 8);
    m_pLayoutTimeline->addWidget(m_pGroupKeyframe, 1, 0, 1, 4);

    m_pLayout19 = new QGridLayout();
    m_pLayout19->setObjectName(QStringLiteral("layout19"));
    m_pLabelTakeTimeLength = MakeValueLabel(m_pLayoutTimelineWidget, "m_pLabelTakeTimeLength");
    m_pLabelTakeTimeLength->setMinimumWidth(110);
    m_pTakeTimeLength = EdMakeChild<QLineEdit>(m_pLayoutTimelineWidget, "m_pTakeTimeLength");
    m_pLabelSeconds1 = EdMakeChild<QLabel>(m_pLayoutTimelineWidget, "m_pLabelSeconds1");
    m_pLayout19->addWidget(m_pLabelTakeTimeLength, 0, 0);
    m_pLayout19->addWidget(m_pTakeTimeLength, 0, 1);
    m_pLayout19->addWidget(m_pLabelSeconds1, 0, 2);
    m_pLayoutTimeline->addLayout(m_pLayout19, 2, 0);

    m_pBtnTimelineViewSettings =
        EdMakeChild<QPushButton>(m_pLayoutTimelineWidget, "m_pBtnTimelineViewSettings");
    m_pLayoutTimeline->addWidget(m_pBtnTimelineViewSettings, 2, 1);
    m_pBtnResetFOV = EdMakeChild<QPushButton>(m_pLayoutTimelineWidget, "m_pBtnResetFOV");
    m_pBtnResetFOV->setFixedSize(16, 24);
    m_pLayoutTimeline->addWidget(m_pBtnResetFOV, 2, 2);
    m_pCheckShowCutBar = EdMakeChild<QCheckBox>(m_pLayoutTimelineWidget, "m_pCheckShowCutBar");
    // Checked before the toggled signal is connected, so OnToggleCutBar is not called for this
    // initial state. A subclass has to start out with the cut bar shown to agree with the box.
    m_pCheckShowCutBar->setChecked(true);
    m_pLayoutTimeline->addWidget(m_pCheckShowCutBar, 2, 3);

    // During construction a virtual call reaches this class's version only. A subclass that
    // overrides languageChange has to call its own once its widgets exist.
    languageChange();
    // The panel itself has no layout, so minimumSizeHint gives the invalid size (-1, -1) and
    // expandedTo leaves 1033 by 237.
    resize(QSize(1033, 237).expandedTo(minimumSizeHint()));
    // Qt holds back the resize event of a hidden widget until it is shown, so the splitter gets
    // its first size here by hand.
    m_pSplitter->setFixedSize(size());

    connect(m_pCheckShowCutBar, &QCheckBox::toggled, this, &CEdSequenceEditBase::OnToggleCutBar);
    ConnectLineEdit(m_pTakeTimeLength, &CEdSequenceEditBase::OnTakeTimeLengthChanged);
    connect(m_pBtnTimelineViewSettings, &QPushButton::clicked, this,
            &CEdSequenceEditBase::OnViewSettingsPressed);
    // toggled also fires when code changes the button with setChecked, so the slot runs for those
    // changes as well as for clicks.
    connect(m_pBtnCameraEdit, &QPushButton::toggled, this, &CEdSequenceEditBase::OnEditModeChanged);
    // The four fields share one slot that is not told which of them changed.
    for (QLineEdit* edit : {m_pFoV, m_pValueZ, m_pValueY, m_pValueX})
        ConnectLineEdit(edit, &CEdSequenceEditBase::OnKeyValueChanged);
    // Fires for selection changes made by code too, for example when a selected row is removed, so
    // the slot must cope with an empty selection.
    connect(m_pListTakes, &QTreeWidget::itemSelectionChanged, this,
            &CEdSequenceEditBase::OnTakeSelectionChanged);
    connect(m_pBtnRemoveTake, &QPushButton::clicked, this, &CEdSequenceEditBase::OnRemoveTake);
    connect(m_pBtnInsertTake, &QPushButton::clicked, this, &CEdSequenceEditBase::OnInsertTake);
    connect(m_pBtnSaveTake, &QPushButton::clicked, this, &CEdSequenceEditBase::OnSaveTake);
    connect(m_pBtnReloadTakes, &QPushButton::clicked, this, &CEdSequenceEditBase::OnReloadTakes);
    connect(m_pBtnResetFOV, &QPushButton::clicked, this, &CEdSequenceEditBase::OnResetFOV);
    EdFitTexts(*this);
}

CEdSequenceEditBase::~CEdSequenceEditBase() = default;

// Both paths end in the same virtual slot, the focus path by calling the member pointer on this.
// Pressing Return and then leaving the field runs the slot twice, the second time with the text
// possibly unchanged, so slots connected here must bear repetition.
void CEdSequenceEditBase::ConnectLineEdit(QLineEdit* edit, void (CEdSequenceEditBase::*slot)()) {
    connect(edit, &QLineEdit::returnPressed, this, slot);
    edit->installEventFilter(new CEdFocusOutRelay(edit, [this, slot] { (this->*slot)(); }));
}

// Stands in for a layout: the splitter's minimum and maximum both become the new size, for example
// 1200 by 300. As the splitter is in no layout of the panel, this does not stop the panel from
// shrinking again.
void CEdSequenceEditBase::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_pSplitter->setFixedSize(event->size());
}

// Sets texts only and reads no state, so it can be run again after the translator changes. A new
// widget with a text needs its line here, not in the constructor.
void CEdSequenceEditBase::languageChange() {
    setWindowTitle(TrSequenceEdit("Sequence Edit"));
    // The order of the labels must follow EColumn: Order is column 0, Takes is column 1.
    m_pListTakes->setHeaderLabels({TrSequenceEdit("Order"), TrSequenceEdit("Takes")});
    m_pBtnInsertTake->setText(TrSequenceEdit("Insert Take"));
    m_pBtnRemoveTake->setText(TrSequenceEdit("Remove Take"));
    m_pBtnSaveTake->setText(TrSequenceEdit("Save Take"));
    m_pBtnReloadTakes->setText(TrSequenceEdit("Reload Takes"));
    m_pGroupKeyframe->setTitle(TrSequenceEdit("KeyFrame"));
    m_pLabelValueX->setText(TrSequenceEdit("X"));
    m_pLabelValueY->setText(TrSequenceEdit("Y"));
    m_pLabelValueZ->setText(TrSequenceEdit("Z"));
    m_pLabelFoV->setText(TrSequenceEdit("Field of View"));
    m_pBtnCameraEdit->setText(TrSequenceEdit("Camera Edit Mode"));
    m_pLabelTakeTimeLength->setText(TrSequenceEdit("Take Time Length"));
    // QLabel detects the markup and renders it as rich text; a translation has to carry the tags
    // as well to look the same.
    m_pLabelSeconds1->setText(TrSequenceEdit("<font size=\"+1\"><b>sec</b></font>"));
    m_pBtnTimelineViewSettings->setText(TrSequenceEdit("Timeline View Settings"));
    // Same context and source text as the X coordinate label, so both share one translation.
    m_pBtnResetFOV->setText(TrSequenceEdit("X"));
    m_pBtnResetFOV->setToolTip(TrSequenceEdit("Reset FOV"));
    m_pCheckShowCutBar->setText(TrSequenceEdit("Show CutBar"));
}

// Defines one slot. The signature must be a string literal, as it is joined with its neighbours
// into the format string of qWarning, and for the same reason must hold no percent sign. The
// second argument becomes the function's declarator, which is why parameters appear as bare types,
// as in OnEditModeChanged(bool).
#define KV2_SEQUENCE_DEFAULT(signature, call)                                \
    void CEdSequenceEditBase::call {                                         \
        qWarning("CEdSequenceEditBase::" signature ": Not implemented yet"); \
    }

// The two track type slots, OnRequestMapChange and OnMapChanged get no connection in the
// constructor above; they run only when called or connected from elsewhere.
KV2_SEQUENCE_DEFAULT("OnInsertTake()", OnInsertTake())
KV2_SEQUENCE_DEFAULT("OnRemoveTake()", OnRemoveTake())
KV2_SEQUENCE_DEFAULT("OnTakeSelectionChanged()", OnTakeSelectionChanged())
KV2_SEQUENCE_DEFAULT("OnSourceTrackTypeChanged(int)", OnSourceTrackTypeChanged(int))
KV2_SEQUENCE_DEFAULT("OnTargetTrackTypeChanged(int)", OnTargetTrackTypeChanged(int))
KV2_SEQUENCE_DEFAULT("OnRequestMapChange()", OnRequestMapChange())
KV2_SEQUENCE_DEFAULT("OnKeyValueChanged()", OnKeyValueChanged())
KV2_SEQUENCE_DEFAULT("OnEditModeChanged(bool)", OnEditModeChanged(bool))
KV2_SEQUENCE_DEFAULT("OnViewSettingsPressed()", OnViewSettingsPressed())
KV2_SEQUENCE_DEFAULT("OnTakeTimeLengthChanged()", OnTakeTimeLengthChanged())
KV2_SEQUENCE_DEFAULT("OnMapChanged()", OnMapChanged())
KV2_SEQUENCE_DEFAULT("OnToggleCutBar(bool)", OnToggleCutBar(bool))
KV2_SEQUENCE_DEFAULT("OnSaveTake()", OnSaveTake())
KV2_SEQUENCE_DEFAULT("OnReloadTakes()", OnReloadTakes())
KV2_SEQUENCE_DEFAULT("OnResetFOV()", OnResetFOV())

#undef KV2_SEQUENCE_DEFAULT

CEdTimelineViewSettingsBase::CEdTimelineViewSettingsBase(QWidget* parent, const char* name, bool modal,
                                                         Qt::WindowFlags flags)
    : QDialog(parent, flags) {
    // Builds a three-column grid: a label and a field in each of the first two rows, the unit
    // beside the step only, and the buttons across the last row. The fields start empty, so
    // whoever opens the dialog fills them in first.
    setObjectName(QString::fromLatin1(name ? name : "CEdTimelineViewSettingsBase"));
    setModal(modal);
    setMinimumSize(392, 89);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("CEdTimelineViewSettingsBaseLayout"));
    m_pLabelKeysPerSec = MakeValueLabel(this, "m_pLabelKeysPerSec");
    m_pKeysPerSec = EdMakeChild<QLineEdit>(this, "m_pKeysPerSec");
    m_pLabelTimelineStep = MakeValueLabel(this, "m_pLabelTimelineStep");
    m_pTimelineStep = EdMakeChild<QLineEdit>(this, "m_pTimelineStep");
    m_pLabelSeconds = EdMakeChild<QLabel>(this, "m_pLabelSeconds");
    m_pBtnOk = EdMakeChild<QPushButton>(this, "m_pBtnOk");
    m_pBtnCancel = EdMakeChild<QPushButton>(this, "m_pBtnCancel");
    grid->addWidget(m_pLabelKeysPerSec, 0, 0);
    grid->addWidget(m_pKeysPerSec, 0, 1);
    grid->addWidget(m_pLabelTimelineStep, 1, 0);
    grid->addWidget(m_pTimelineStep, 1, 1);
    grid->addWidget(m_pLabelSeconds, 1, 2);
    auto* buttons = new QHBoxLayout();
    // The expanding spacer takes the spare width and pushes both buttons to the right.
    buttons->addItem(new QSpacerItem(20, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_pBtnOk);
    buttons->addWidget(m_pBtnCancel);
    grid->addLayout(buttons, 2, 0, 1, 3);
    languageChange();
    // Unlike the panel, the dialog has a layout, so the hint counts and depends on the texts just
    // set: a hint of 410 by 80 would give 410 by 89.
    resize(QSize(392, 89).expandedTo(minimumSizeHint()));
    // Ok closes the dialog without checking or converting the fields; the caller has to read and
    // validate their text after an accepted result.
    connect(m_pBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    EdFitTexts(*this);
}

CEdTimelineViewSettingsBase::~CEdTimelineViewSettingsBase() = default;

void CEdTimelineViewSettingsBase::languageChange() {
    setWindowTitle(TrSettings("Timeline View Settings"));
    m_pLabelKeysPerSec->setText(TrSettings("Keys Per Second"));
    m_pLabelTimelineStep->setText(TrSettings("Timeline Step"));
    m_pLabelSeconds->setText(TrSettings("<font size=\"+1\"><b>sec</b></font>"));
    m_pBtnOk->setText(TrSettings("Ok"));
    m_pBtnCancel->setText(TrSettings("Cancel"));
}
