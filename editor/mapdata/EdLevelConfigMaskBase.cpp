/*
 * Builds the dialog's widgets at fixed coordinates, gives them their texts and routes their
 * signals to virtual slots that a subclass overrides. The constructor depends on its order: every
 * widget must exist before languageChange sets the captions, before the signals are connected and
 * before the tab chain is made. The rows for sound files share one helper that writes the new
 * widgets back into the form's members. The form itself neither reads nor writes map data.
 */
#include "EdLevelConfigMaskBase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <iterator>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {

// The context is a fixed class name, so the same translations are found whichever subclass is
// running. Without a matching translation, Qt returns the text itself.
QString TrLevelConfigMask(const char* text) {
    return QCoreApplication::translate("CEdLevelConfigMaskBase", text);
}

// One sound row: caption label, name field and its "->" button.
struct SLevelConfigSoundRow {
    // Addresses of the form's member pointers, so the helper can fill in the members themselves;
    // they must stay valid only during the call.
    QLabel** label;
    QLineEdit** field;
    QPushButton** button;
    const char* labelName;
    const char* fieldName;
    const char* buttonName;
};

// Lays the three widgets out from left to right with gaps of 5. With a label width of 95 and a
// field width of 140 the field spans 110 to 250 and the button 255 to 285, which fits the sound
// group's width of 290.
void MakeLevelConfigSoundRow(QWidget* parent, const SLevelConfigSoundRow& row, int y, int labelWidth,
                             int fieldWidth) {
    *row.label = EdMakeCaptionLabel(parent, row.labelName, QRect(10, y, labelWidth, 20));
    *row.field = EdMakeChild<QLineEdit>(parent, row.fieldName, QRect(15 + labelWidth, y, fieldWidth, 20));
    *row.button =
        EdMakeChild<QPushButton>(parent, row.buttonName, QRect(20 + labelWidth + fieldWidth, y, 30, 20));
}

}  // namespace

CEdLevelConfigMaskBase::CEdLevelConfigMaskBase(QWidget* parent, const char* name, bool modal,
                                               Qt::WindowFlags flags)
    : QDialog(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdLevelConfigMaskBase"));
    setModal(modal);

    // Coordinates of a child are relative to its own group, not to the dialog. The left group ends
    // at 310 and the right one runs from 318 to 608, which leaves a margin of 10 in the dialog's
    // width of 618.
    m_pGroupMapInfos = EdMakeChild<QGroupBox>(this, "m_pGroupMapInfos", QRect(10, 5, 300, 280));
    m_pLabelMapType = EdMakeCaptionLabel(m_pGroupMapInfos, "m_pLabelMapType", QRect(10, 25, 140, 20));
    m_pMapType = EdMakeChild<QComboBox>(m_pGroupMapInfos, "m_pMapType", QRect(155, 25, 135, 20));
    m_pLabelMapNameSavegame =
        EdMakeCaptionLabel(m_pGroupMapInfos, "m_pLabelMapNameSavegame", QRect(10, 50, 140, 20));
    m_pMapNameSavegame =
        EdMakeChild<QLineEdit>(m_pGroupMapInfos, "m_pMapNameSavegame", QRect(155, 50, 135, 20));
    m_pLabelMapNameIngame =
        EdMakeCaptionLabel(m_pGroupMapInfos, "m_pLabelMapNameIngame", QRect(10, 75, 140, 20));
    m_pMapNameIngame = EdMakeChild<QLineEdit>(m_pGroupMapInfos, "m_pMapNameIngame", QRect(155, 75, 135, 20));
    m_pLabelLoadingText =
        EdMakeCaptionLabel(m_pGroupMapInfos, "m_pLabelLoadingText", QRect(10, 100, 140, 20));
    m_pLoadingText = EdMakeChild<QPlainTextEdit>(m_pGroupMapInfos, "m_pLoadingText", QRect(10, 125, 280, 85));
    m_pGroupCoop = EdMakeChild<QGroupBox>(m_pGroupMapInfos, "m_pGroupCoop", QRect(10, 215, 280, 55));
    m_pLabelCoopMinLevel = EdMakeCaptionLabel(m_pGroupCoop, "m_pLabelCoopMinLevel", QRect(10, 25, 75, 20));
    m_pCoopMinLevel = EdMakeChild<QSpinBox>(m_pGroupCoop, "m_pCoopMinLevel", QRect(90, 25, 45, 20));
    // Both level boxes accept 0 to 30 and start at the full span until a subclass loads other
    // values. Qt clamps values set from code to this range as well, so widening the allowed levels
    // starts here.
    m_pCoopMinLevel->setRange(0, 30);
    m_pCoopMinLevel->setValue(0);
    m_pLabelCoopMaxLevel = EdMakeCaptionLabel(m_pGroupCoop, "m_pLabelCoopMaxLevel", QRect(145, 25, 75, 20));
    m_pCoopMaxLevel = EdMakeChild<QSpinBox>(m_pGroupCoop, "m_pCoopMaxLevel", QRect(225, 25, 45, 20));
    m_pCoopMaxLevel->setRange(0, 30);
    m_pCoopMaxLevel->setValue(30);

    m_pGroupSound = EdMakeChild<QGroupBox>(this, "m_pGroupSound", QRect(318, 5, 290, 280));
    MakeLevelConfigSoundRow(
        m_pGroupSound,
        {&m_pLabelIntro, &m_pIntro, &m_pBtnSelectIntro, "m_pLabelIntro", "m_pIntro", "m_pBtnSelectIntro"}, 25,
        95, 140);
    MakeLevelConfigSoundRow(m_pGroupSound,
                            {&m_pLabelPlatform, &m_pPlatform, &m_pBtnSelectPlatform, "m_pLabelPlatform",
                             "m_pPlatform", "m_pBtnSelectPlatform"},
                            50, 95, 140);
    m_pCutscene = EdMakeChild<QCheckBox>(m_pGroupSound, "m_pCutscene", QRect(10, 75, 200, 20));
    // This group sits inside the sound group, so disabling or moving the outer one affects it too.
    m_pGroupMusicAtmo = EdMakeChild<QGroupBox>(m_pGroupSound, "m_pGroupMusicAtmo", QRect(10, 100, 270, 170));
    // The array order is the order of the rows from top to bottom.
    const SLevelConfigSoundRow atmo[] = {
        {&m_pLabelDayClose, &m_pDayClose, &m_pBtnSelectDayClose, "m_pLabelDayClose", "m_pDayClose",
         "m_pBtnSelectDayClose"},
        {&m_pLabelDayFar, &m_pDayFar, &m_pBtnSelectDayFar, "m_pLabelDayFar", "m_pDayFar",
         "m_pBtnSelectDayFar"},
        {&m_pLabelNightClose, &m_pNightClose, &m_pBtnSelectNightClose, "m_pLabelNightClose", "m_pNightClose",
         "m_pBtnSelectNightClose"},
        {&m_pLabelNightFar, &m_pNightFar, &m_pBtnSelectNightFar, "m_pLabelNightFar", "m_pNightFar",
         "m_pBtnSelectNightFar"},
    };
    // The rows start at y 30, 65, 100 and 135; the last ends at 155, inside the group's height of
    // 170. The widths 85 and 130 put the right edge of the button at 265 of 270.
    for (int i = 0; i < 4; ++i) MakeLevelConfigSoundRow(m_pGroupMusicAtmo, atmo[i], 30 + 35 * i, 85, 130);
    // This has to follow the loop above, which is what sets these pointers. The casts give the
    // list one common element type, since labels, fields and buttons differ.
    for (QWidget* far : {static_cast<QWidget*>(m_pLabelDayFar), static_cast<QWidget*>(m_pDayFar),
                         static_cast<QWidget*>(m_pBtnSelectDayFar), static_cast<QWidget*>(m_pLabelNightFar),
                         static_cast<QWidget*>(m_pNightFar), static_cast<QWidget*>(m_pBtnSelectNightFar)})
        far->setEnabled(false);

    m_pSave = EdMakeChild<QPushButton>(this, "m_pSave", QRect(438, 292, 80, 27));
    m_pCancel = EdMakeChild<QPushButton>(this, "m_pCancel", QRect(528, 292, 80, 27));

    // During construction a virtual call reaches this class's own version, so a subclass override
    // would not run here. It dereferences nearly all the widgets, hence its place after their
    // creation.
    languageChange();
    // The buttons end at y 319, so a height of 327 leaves 8 below them. With no layout the minimum
    // size hint is invalid and does not enlarge this size.
    resize(QSize(618, 327).expandedTo(minimumSizeHint()));

    // The lambdas call the slots through virtual dispatch, so a subclass's overrides run although
    // the connections are made here. They also drop the signals' arguments; a slot has to read the
    // state from the widgets. The activated signal reports only choices made by the user, so
    // refilling the list does not trigger it.
    connect(m_pMapType, &QComboBox::activated, this, [this] { OnMapTypeChanged(); });
    connect(m_pBtnSelectIntro, &QPushButton::clicked, this, [this] { OnSelectIntro(); });
    connect(m_pBtnSelectPlatform, &QPushButton::clicked, this, [this] { OnSelectPlatform(); });
    connect(m_pBtnSelectDayClose, &QPushButton::clicked, this, [this] { OnSelectAtmoDayClose(); });
    connect(m_pBtnSelectDayFar, &QPushButton::clicked, this, [this] { OnSelectAtmoDayFar(); });
    connect(m_pBtnSelectNightClose, &QPushButton::clicked, this, [this] { OnSelectAtmoNightClose(); });
    connect(m_pBtnSelectNightFar, &QPushButton::clicked, this, [this] { OnSelectAtmoNightFar(); });
    connect(m_pSave, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });

    // Keyboard order: map information, sounds, then Save and Cancel. The disabled far rows come
    // last, and Tab skips them as long as they are disabled. A new control needs an entry here to
    // get a defined place.
    QWidget* const order[] = {m_pMapType,
                              m_pMapNameSavegame,
                              m_pMapNameIngame,
                              m_pLoadingText,
                              m_pCoopMinLevel,
                              m_pCoopMaxLevel,
                              m_pIntro,
                              m_pBtnSelectIntro,
                              m_pPlatform,
                              m_pBtnSelectPlatform,
                              m_pCutscene,
                              m_pDayClose,
                              m_pBtnSelectDayClose,
                              m_pNightClose,
                              m_pBtnSelectNightClose,
                              m_pSave,
                              m_pCancel,
                              m_pDayFar,
                              m_pBtnSelectDayFar,
                              m_pNightFar,
                              m_pBtnSelectNightFar};
    // Links each widget to its predecessor, so the loop starts at 1: 21 entries make 20 links.
    // Every pair builds on the one before, so the calls must run in array order.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    // Runs last, when all captions are in place.
    EdFitTexts(*this);
}

CEdLevelConfigMaskBase::~CEdLevelConfigMaskBase() = default;

// Can be called again at any time after construction: it replaces captions and leaves the contents
// of text fields, spin boxes and the check box alone. The map type list is the exception, because
// its entries are themselves translated texts.
void CEdLevelConfigMaskBase::languageChange() {
    setWindowTitle(TrLevelConfigMask("Level Config"));
    m_pGroupMapInfos->setTitle(TrLevelConfigMask("Map Infos"));
    m_pLabelMapType->setText(TrLevelConfigMask("Map Type"));
    // Clearing first prevents duplicate entries on a repeated call. The first item added to an
    // empty list becomes current, so "Campaign" is selected afterwards and a caller that needs
    // another type must select it again. The order of the three entries is a contract with the
    // subclass, which uses the index as the map type.
    m_pMapType->clear();
    m_pMapType->addItem(TrLevelConfigMask("Campaign"));
    m_pMapType->addItem(TrLevelConfigMask("PVP"));
    m_pMapType->addItem(TrLevelConfigMask("Coop"));
    m_pLabelMapNameSavegame->setText(TrLevelConfigMask("MapName Savegame"));
    m_pLabelMapNameIngame->setText(TrLevelConfigMask("MapName Ingame"));
    m_pLabelLoadingText->setText(TrLevelConfigMask("Loading Text"));
    m_pGroupCoop->setTitle(TrLevelConfigMask("Coop Settings"));
    m_pLabelCoopMinLevel->setText(TrLevelConfigMask("Min. Level"));
    m_pLabelCoopMaxLevel->setText(TrLevelConfigMask("Max. Level"));
    m_pGroupSound->setTitle(TrLevelConfigMask("Sound Setup"));
    m_pLabelIntro->setText(TrLevelConfigMask("Intro Track"));
    m_pBtnSelectIntro->setText(TrLevelConfigMask("->"));
    m_pLabelPlatform->setText(TrLevelConfigMask("Platform Track"));
    m_pBtnSelectPlatform->setText(TrLevelConfigMask("->"));
    m_pCutscene->setText(TrLevelConfigMask("wait for cutscene"));
    m_pGroupMusicAtmo->setTitle(TrLevelConfigMask("Atmo"));
    m_pLabelDayClose->setText(TrLevelConfigMask("Day Close"));
    m_pBtnSelectDayClose->setText(TrLevelConfigMask("->"));
    m_pLabelDayFar->setText(TrLevelConfigMask("Day Far"));
    m_pBtnSelectDayFar->setText(TrLevelConfigMask("->"));
    m_pLabelNightClose->setText(TrLevelConfigMask("Night Close"));
    m_pBtnSelectNightClose->setText(TrLevelConfigMask("->"));
    m_pLabelNightFar->setText(TrLevelConfigMask("Night Far"));
    m_pBtnSelectNightFar->setText(TrLevelConfigMask("->"));
    m_pSave->setText(TrLevelConfigMask("Save"));
    m_pCancel->setText(TrLevelConfigMask("Cancel"));
}

// Reached only when a subclass does not override the slot: it logs a warning, and the dialog stays
// open with nothing saved. The other slots below follow the same pattern.
void CEdLevelConfigMaskBase::OnSave() {
    qWarning("CEdLevelConfigMaskBase::OnSave(): Not implemented yet");
}

// Without an override the button does not close the dialog; the Escape key still does, through
// QDialog's own handling.
void CEdLevelConfigMaskBase::OnCancel() {
    qWarning("CEdLevelConfigMaskBase::OnCancel(): Not implemented yet");
}

void CEdLevelConfigMaskBase::OnSelectIntro() {
    qWarning("CEdLevelConfigMaskBase::OnSelectIntro(): Not implemented yet");
}

void CEdLevelConfigMaskBase::OnSelectPlatform() {
    qWarning("CEdLevelConfigMaskBase::OnSelectPlatform(): Not implemented yet");
}

void CEdLevelConfigMaskBase::OnSelectAtmoNightClose() {
    qWarning("CEdLevelConfigMaskBase::OnSelectAtmoNightClose(): Not implemented yet");
}

// The constructor disables this slot's button, and a disabled button sends no click from the user.
void CEdLevelConfigMaskBase::OnSelectAtmoNightFar() {
    qWarning("CEdLevelConfigMaskBase::OnSelectAtmoNightFar(): Not implemented yet");
}

void CEdLevelConfigMaskBase::OnSelectAtmoDayFar() {
    qWarning("CEdLevelConfigMaskBase::OnSelectAtmoDayFar(): Not implemented yet");
}

void CEdLevelConfigMaskBase::OnSelectAtmoDayClose() {
    qWarning("CEdLevelConfigMaskBase::OnSelectAtmoDayClose(): Not implemented yet");
}

// Without an override the coop group stays enabled for every map type, as the constructor leaves
// it.
void CEdLevelConfigMaskBase::OnMapTypeChanged() {
    qWarning("CEdLevelConfigMaskBase::OnMapTypeChanged(): Not implemented yet");
}
