/*
 * Builds the brush settings form from fixed rectangles, gives the controls their starting values
 * and texts, and routes their signals to virtual handlers. The connections come last in the
 * constructor, so the starting values trigger no handler. Each lambda makes a virtual call when
 * the signal arrives, so a derived panel receives it once constructed. Clicks on the size buttons
 * take a detour through ClickBrushIcon, which stores the id because the handler has no parameter.
 */
#include "EdBrushSettingsBase.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QSpinBox>
#include <QToolButton>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {
// The context string is part of the lookup key together with the text, so changing either loses
// the translation; translate then returns the source text.
QString TrBrushSettings(const char* text) {
    return QCoreApplication::translate("CEdBrushSettingsBase", text);
}
}  // namespace

CEdBrushSettingsBase::CEdBrushSettingsBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdBrushSettingsBase"));
    setMinimumSize(250, 180);
    setMaximumSize(32767, 32767);

    m_BtnGrpBrush = EdMakeChild<QGroupBox>(this, "m_BtnGrpBrush", QRect(0, 0, 250, 50));
    m_BtnGrpBrush->setFlat(true);
    m_pBrushType = EdMakeChild<QComboBox>(m_BtnGrpBrush, "m_pBrushType", QRect(10, 20, 230, 24));

    m_BtnGrpSize = EdMakeChild<QGroupBox>(this, "m_BtnGrpSize", QRect(0, 50, 250, 50));
    m_BtnGrpSize->setFlat(true);
    m_pBrushIcons = new QButtonGroup(m_BtnGrpSize);
    m_pBrushIcons->setObjectName(QStringLiteral("m_pBrushIcons"));
    // A size without a preset, such as 4, must be able to leave every button unchecked, which an
    // exclusive group would refuse.
    m_pBrushIcons->setExclusive(false);
    // Addresses of the members, so that the loop below can fill each one while creating the
    // buttons.
    QToolButton** buttons[] = {&m_pBrushButton1, &m_pBrushButton2, &m_pBrushButton3, &m_pBrushButton4};
    const char* names[] = {"m_pBrushButton1", "m_pBrushButton2", "m_pBrushButton3", "m_pBrushButton4"};
    for (int i = 0; i < 4; ++i) {
        // The left edges are 10, 42, 74 and 106; the last button ends at 134, clear of the spin
        // box at 150.
        QToolButton* button = EdMakeChild<QToolButton>(m_BtnGrpSize, names[i], QRect(10 + 32 * i, 18, 28, 28));
        button->setCheckable(true);
        button->setIconSize(QSize(24, 24));
        // Ids start at 1, so 0 in m_ClickedIconId can mean that nothing was clicked yet.
        m_pBrushIcons->addButton(button, i + 1);
        *buttons[i] = button;
    }
    // Matches the starting size 1 set below.
    m_pBrushButton1->setChecked(true);
    m_pSpinBoxSize = EdMakeChild<QSpinBox>(m_BtnGrpSize, "m_pSpinBoxSize", QRect(150, 20, 90, 24));
    m_pSpinBoxSize->setRange(1, 20);
    m_pSpinBoxSize->setValue(1);

    m_BtnGrpRangeInTiles = EdMakeChild<QGroupBox>(this, "m_BtnGrpRangeInTiles", QRect(0, 100, 250, 80));
    m_BtnGrpRangeInTiles->setFlat(true);
    m_pCheckBoxRangeActive =
        EdMakeChild<QCheckBox>(m_BtnGrpRangeInTiles, "m_pCheckBoxRangeActive", QRect(10, 20, 100, 22));
    m_pSpinBoxRangeInTiles =
        EdMakeChild<QSpinBox>(m_BtnGrpRangeInTiles, "m_pSpinBoxRangeInTiles", QRect(150, 20, 90, 24));
    m_pSpinBoxRangeInTiles->setRange(0, 6);
    m_pSpinBoxRangeInTiles->setValue(0);
    // The range controls start disabled like the unchecked box; the derived panel enables them
    // when the box is checked.
    m_pSpinBoxRangeInTiles->setEnabled(false);
    m_pBoxFunction = EdMakeChild<QComboBox>(m_BtnGrpRangeInTiles, "m_pBoxFunction", QRect(10, 48, 230, 24));
    m_pBoxFunction->setEnabled(false);

    // Called from the constructor, this runs the version of this class even if a derived class
    // overrides it. It needs all the controls to exist.
    languageChange();
    resize(QSize(250, 192).expandedTo(minimumSizeHint()));

    // activated fires only on a user's choice, so filling the combo boxes or setting their index
    // in code calls no handler. valueChanged and toggled below also fire when code changes the
    // value, and only if it really changes.
    connect(m_pBrushType, qOverload<int>(&QComboBox::activated), this, [this](int i) { OnBrushChosen(i); });
    connect(m_pSpinBoxSize, &QSpinBox::valueChanged, this, [this](int v) { OnSizeChosen(v); });
    connect(m_pSpinBoxRangeInTiles, &QSpinBox::valueChanged, this, [this](int v) { OnRangeInTilesChanged(v); });
    connect(m_pBoxFunction, qOverload<int>(&QComboBox::activated), this, [this](int i) { OnFunctionChanged(i); });
    connect(m_pCheckBoxRangeActive, &QCheckBox::toggled, this, [this](bool on) { OnRangeInTilesActivated(on); });
    // idClicked comes from clicks, not from setChecked, so updating the check marks does not lead
    // back here.
    connect(m_pBrushIcons, &QButtonGroup::idClicked, this, [this](int id) { ClickBrushIcon(id); });
    EdFitTexts(*this);
}

CEdBrushSettingsBase::~CEdBrushSettingsBase() = default;

void CEdBrushSettingsBase::languageChange() {
    setWindowTitle(TrBrushSettings("Brushsettings"));
    m_BtnGrpBrush->setTitle(TrBrushSettings(" Choose brush "));
    m_BtnGrpSize->setTitle(TrBrushSettings(" Size "));
    const char* texts[] = {"1", "2", "3", "4"};
    QToolButton* buttons[] = {m_pBrushButton1, m_pBrushButton2, m_pBrushButton3, m_pBrushButton4};
    for (int i = 0; i < 4; ++i) buttons[i]->setText(TrBrushSettings(texts[i]));
    // The special text replaces the number at the spin box's minimum, which is 1 here and 0 for
    // the range below.
    m_pSpinBoxSize->setSpecialValueText(TrBrushSettings("1"));
    m_BtnGrpRangeInTiles->setTitle(TrBrushSettings(" Range in Tiles"));
    m_pCheckBoxRangeActive->setText(TrBrushSettings("Active"));
    m_pSpinBoxRangeInTiles->setSpecialValueText(TrBrushSettings("0"));
}

void CEdBrushSettingsBase::ClickBrushIcon(int id) {
    // Stored before the call, as the handler reads the id from this member.
    m_ClickedIconId = id;
    OnBrushIconClicked();
}

// This and the following handlers are placeholders that log a warning; one is reached only where a
// derived class does not override it.
void CEdBrushSettingsBase::OnBrushChosen(int) {
    qWarning("CEdBrushSettingsBase::OnBrushChosen(int): Not implemented yet");
}

void CEdBrushSettingsBase::OnSizeChosen(int) {
    qWarning("CEdBrushSettingsBase::OnSizeChosen(int): Not implemented yet");
}

void CEdBrushSettingsBase::OnRangeInTilesChanged(int) {
    qWarning("CEdBrushSettingsBase::OnRangeInTilesChanged(int): Not implemented yet");
}

void CEdBrushSettingsBase::OnFunctionChanged(int) {
    qWarning("CEdBrushSettingsBase::OnFunctionChanged(int): Not implemented yet");
}

void CEdBrushSettingsBase::OnRangeInTilesActivated(bool) {
    qWarning("CEdBrushSettingsBase::OnRangeInTilesActivated(bool): Not implemented yet");
}

void CEdBrushSettingsBase::OnBrushIconClicked() {
    qWarning("CEdBrushSettingsBase::OnBrushIconClicked(): Not implemented yet");
}
