/*
 * Builds the fixed-geometry form on which a computer player's personality is edited, and routes
 * its signals to slots that a subclass overrides. The constructor creates the widgets first, then
 * has languageChange put in the texts and the two troop size lists, and only then makes the
 * connections, so setting up the form calls no slot. Nothing here reads or writes configuration
 * data: the slots in this class only log a warning, and CEdClanAiConfigMask supplies the
 * behaviour. Choices in the combo boxes reach the slots as list positions, so the order of the
 * texts is part of the contract between the two classes.
 */
#include "EdClanAiConfigMaskBase.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <QTabWidget>
#include <QTreeWidget>
#include <initializer_list>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {

// Looks texts up under the fixed context CEdClanAiConfigMaskBase, whichever subclass is running.
// The context and the source text together form the key, so changing either one loses the existing
// translation; Qt then returns the source text itself.
QString TrClanAiConfigMask(const char* text) {
    return QCoreApplication::translate("CEdClanAiConfigMaskBase", text);
}

// The caller's range decides the starting value: a new slider stands at 0, and setRange pulls that
// into the range, so 0 to 100 starts at 0 while 50 to 500 starts at 50.
QSlider* MakeClanAiSlider(QWidget* parent, const char* name, const QRect& geometry, int minimum,
                          int maximum) {
    auto* slider = EdMakeChild<QSlider>(parent, name, geometry);
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(minimum, maximum);
    // One arrow key press moves the value by 10, so a 0 to 100 slider takes ten presses from end
    // to end. Dragging can still stop at values in between.
    slider->setSingleStep(10);
    slider->setTickPosition(QSlider::TicksBelow);
    return slider;
}

// Makes a flat table out of a tree widget: no expand marks, at most one selected row, and a focus
// frame across the whole row. The column count should equal the number of titles later given to
// SetClanAiHeader.
QTreeWidget* MakeClanAiList(QWidget* parent, const char* name, const QRect& geometry, int columns) {
    auto* list = EdMakeChild<QTreeWidget>(parent, name, geometry);
    list->setColumnCount(columns);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setAllColumnsShowFocus(true);
    return list;
}

void SetClanAiHeader(QTreeWidget* list, std::initializer_list<const char*> titles) {
    QStringList labels;
    for (const char* title : titles) labels << TrClanAiConfigMask(title);
    // setHeaderLabels adds columns when there are more labels than columns but never removes any,
    // so a title list that is too short leaves the last columns with their old heading.
    list->setHeaderLabels(labels);
}

// Replaces the whole list, so a repeated call does not double the entries. The selection is lost
// and falls to the first entry. Refilling does not emit activated, the signal connected here, so
// no slot takes it for a user's choice.
void FillClanAiCombo(QComboBox* combo, std::initializer_list<const char*> texts) {
    combo->clear();
    for (const char* text : texts) combo->addItem(TrClanAiConfigMask(text));
}

// Return and the loss of focus both commit a line edit.
template <typename TSlot>
void ConnectClanAiEdit(QLineEdit* edit, QObject* receiver, TSlot slot) {
    // The slot is copied into both paths, the signal and the event filter. Pressing Return and
    // then leaving the field therefore runs it twice for the same text, and a handler must cope
    // with a second call that brings no change.
    QObject::connect(edit, &QLineEdit::returnPressed, receiver, slot);
    edit->installEventFilter(new CEdFocusOutRelay(edit, slot));
}

}  // namespace

CEdClanAiConfigMaskBase::CEdClanAiConfigMaskBase(QWidget* parent, const char* name, bool modal,
                                                 Qt::WindowFlags flags)
    : QDialog(parent, flags) {
    // A null name falls back to the class name, so the dialog can still be found by object name.
    setObjectName(QString::fromLatin1(name ? name : "CEdClanAiConfigMaskBase"));
    setModal(modal);

    m_pLabelClan = EdMakeCaptionLabel(this, "m_pLabelClan", QRect(10, 10, 100, 20));
    m_pComboClan = EdMakeChild<QComboBox>(this, "m_pComboClan", QRect(115, 10, 215, 20));
    m_pLabelNoAIPlayers = EdMakeChild<QLabel>(this, "m_pLabelNoAIPlayers", QRect(345, 8, 473, 26));
    m_pLabelNoAIPlayers->setFrameShape(QFrame::NoFrame);

    m_pGroupClanData = EdMakeChild<QGroupBox>(this, "m_pGroupClanData", QRect(10, 40, 325, 595));
    m_pLabelAiType = EdMakeCaptionLabel(m_pGroupClanData, "m_pLabelAiType", QRect(10, 25, 120, 20));
    m_pComboAiType = EdMakeChild<QComboBox>(m_pGroupClanData, "m_pComboAiType", QRect(135, 25, 180, 20));
    // Affects only entries a user types into an editable box; addItem in code can still add equal
    // texts. The entries themselves are not filled in by this class.
    m_pComboAiType->setDuplicatesEnabled(false);
    m_pLabelLevel = EdMakeCaptionLabel(m_pGroupClanData, "m_pLabelLevel", QRect(10, 50, 120, 20));
    m_pValueLevel = EdMakeChild<QLineEdit>(m_pGroupClanData, "m_pValueLevel", QRect(135, 50, 60, 20));
    m_pValueLevel->setCursor(Qt::IBeamCursor);

    m_pGroupMilitary = EdMakeChild<QGroupBox>(m_pGroupClanData, "m_pGroupMilitary", QRect(10, 80, 305, 505));
    m_pLabelOffensive_2 = EdMakeChild<QLabel>(m_pGroupMilitary, "m_pLabelOffensive_2", QRect(10, 25, 60, 20));
    m_pLabelMilitaryOffensiveValue =
        EdMakeChild<QLabel>(m_pGroupMilitary, "m_pLabelMilitaryOffensiveValue", QRect(75, 25, 30, 20));
    m_pLabelMilitaryDefensiveValue =
        EdMakeChild<QLabel>(m_pGroupMilitary, "m_pLabelMilitaryDefensiveValue", QRect(200, 25, 30, 20));
    // Right-aligned so that the number ends at x 230, close to its word, which starts at 235.
    m_pLabelMilitaryDefensiveValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pLabelDefensive_2 =
        EdMakeChild<QLabel>(m_pGroupMilitary, "m_pLabelDefensive_2", QRect(235, 25, 60, 20));
    m_pSliderMilitary =
        MakeClanAiSlider(m_pGroupMilitary, "m_pSliderMilitary", QRect(10, 50, 285, 25), 0, 100);
    m_pLabelTroupSize = EdMakeCaptionLabel(m_pGroupMilitary, "m_pLabelTroupSize", QRect(10, 85, 185, 20));
    m_pComboTroupSize = EdMakeChild<QComboBox>(m_pGroupMilitary, "m_pComboTroupSize", QRect(200, 85, 95, 20));
    m_pLabelAttackFrequency =
        EdMakeCaptionLabel(m_pGroupMilitary, "m_pLabelAttackFrequency", QRect(10, 110, 185, 20));
    m_pValueAttackFrequency =
        EdMakeChild<QLineEdit>(m_pGroupMilitary, "m_pValueAttackFrequency", QRect(200, 110, 95, 20));
    m_pListEnemyScriptTags =
        MakeClanAiList(m_pGroupMilitary, "m_pListEnemyScriptTags", QRect(10, 140, 285, 320), 1);
    m_pButtonInsertEnemy =
        EdMakeChild<QPushButton>(m_pGroupMilitary, "m_pButtonInsertEnemy", QRect(10, 468, 135, 26));
    m_pButtonRemoveEnemy =
        EdMakeChild<QPushButton>(m_pGroupMilitary, "m_pButtonRemoveEnemy", QRect(160, 468, 135, 26));
    m_pButtonRemoveEnemy->setFlat(false);
    EdSetBackground(*m_pButtonRemoveEnemy, QColor(212, 208, 200));
    // Return commits a line edit; it is to open no tag chooser as the dialog's default button.
    for (QPushButton* button : {m_pButtonInsertEnemy, m_pButtonRemoveEnemy}) button->setAutoDefault(false);

    m_pTypeDependend = EdMakeChild<QTabWidget>(this, "m_pTypeDependend", QRect(345, 40, 473, 595));
    tab = EdMakeChild<QWidget>(m_pTypeDependend, "tab");
    m_pGroupConstruction = EdMakeChild<QGroupBox>(tab, "m_pGroupConstruction", QRect(10, 10, 445, 80));
    m_pLabelOffensive = EdMakeChild<QLabel>(m_pGroupConstruction, "m_pLabelOffensive", QRect(10, 25, 60, 20));
    m_pLabelConstructionOffensiveValue = EdMakeChild<QLabel>(
        m_pGroupConstruction, "m_pLabelConstructionOffensiveValue", QRect(75, 25, 30, 20));
    m_pLabelConstructionDefensiveValue = EdMakeChild<QLabel>(
        m_pGroupConstruction, "m_pLabelConstructionDefensiveValue", QRect(340, 25, 30, 20));
    m_pLabelConstructionDefensiveValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pLabelDefensive =
        EdMakeChild<QLabel>(m_pGroupConstruction, "m_pLabelDefensive", QRect(375, 25, 60, 20));
    m_pSliderConstruction =
        MakeClanAiSlider(m_pGroupConstruction, "m_pSliderConstruction", QRect(10, 50, 425, 25), 0, 100);

    m_pGroupConstruction_2 = EdMakeChild<QGroupBox>(tab, "m_pGroupConstruction_2", QRect(10, 95, 445, 105));
    m_pLabelStartTroupsize =
        EdMakeCaptionLabel(m_pGroupConstruction_2, "m_pLabelStartTroupsize", QRect(10, 25, 200, 20));
    m_pComboStartTroupsize =
        EdMakeChild<QComboBox>(m_pGroupConstruction_2, "m_pComboStartTroupsize", QRect(215, 25, 100, 20));
    m_pLabelEndtimeTroupsize =
        EdMakeCaptionLabel(m_pGroupConstruction_2, "m_pLabelEndtimeTroupsize", QRect(10, 50, 200, 20));
    m_pValueEndTimeTroupsize =
        EdMakeChild<QLineEdit>(m_pGroupConstruction_2, "m_pValueEndTimeTroupsize", QRect(215, 50, 100, 20));
    m_pLabelMilitaryPassive =
        EdMakeCaptionLabel(m_pGroupConstruction_2, "m_pLabelMilitaryPassive", QRect(10, 75, 200, 20));
    m_pComboMilitaryPassive =
        EdMakeChild<QComboBox>(m_pGroupConstruction_2, "m_pComboMilitaryPassive", QRect(215, 75, 100, 20));
    // Position 0 means offensive and 1 means passive for OnMilitaryPassiveChanged. Filled here and
    // not in languageChange, so a later call of that method keeps the selection.
    FillClanAiCombo(m_pComboMilitaryPassive, {"offensive", "passive"});

    m_pGroupResourceMod = EdMakeChild<QGroupBox>(tab, "m_pGroupResourceMod", QRect(10, 205, 445, 55));
    m_pSliderResourceMod =
        MakeClanAiSlider(m_pGroupResourceMod, "m_pSliderResourceMod", QRect(10, 22, 370, 25), 50, 500);
    // Moves the slider from its minimum of 50 to 100, the figure languageChange writes beside it.
    // It happens before valueChanged is connected, so OnResourceModChanged is not called.
    m_pSliderResourceMod->setValue(100);
    m_pLabelResourceModVal =
        EdMakeChild<QLabel>(m_pGroupResourceMod, "m_pLabelResourceModVal", QRect(385, 22, 50, 20));
    m_pLabelResourceModVal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_pLabelSelectBuildings = EdMakeChild<QLabel>(tab, "m_pLabelSelectBuildings", QRect(10, 263, 445, 34));
    m_pLabelSelectBuildings->setWordWrap(true);
    m_pListViewBuildings = MakeClanAiList(tab, "m_pListViewBuildings", QRect(10, 300, 445, 150), 4);
    m_pListViewUnitUpgrades = MakeClanAiList(tab, "m_pListViewUnitUpgrades", QRect(10, 455, 445, 105), 4);
    // Added without a title, since languageChange finds the page with indexOf and names it. This
    // page must be added first: the subclass counts the AI type with construction as 0 and
    // military only as 1.
    m_pTypeDependend->addTab(tab, QString());

    Type_dependend_parameter = EdMakeChild<QWidget>(m_pTypeDependend, "Type_dependend_parameter");
    m_pLabelLevel_2 = EdMakeCaptionLabel(Type_dependend_parameter, "m_pLabelLevel_2", QRect(10, 10, 170, 20));
    m_pValueMilitaryOnlyUnitTimer = EdMakeChild<QLineEdit>(
        Type_dependend_parameter, "m_pValueMilitaryOnlyUnitTimer", QRect(185, 10, 80, 20));
    m_pValueMilitaryOnlyUnitTimer->setCursor(Qt::IBeamCursor);
    m_pListViewMilitaryOnlyUnits =
        MakeClanAiList(Type_dependend_parameter, "m_pListViewMilitaryOnlyUnits", QRect(10, 40, 445, 520), 3);
    m_pTypeDependend->addTab(Type_dependend_parameter, QString());

    // Must follow the creation of all widgets and both addTab calls: it dereferences the widgets,
    // and indexOf would give -1 for a page not yet added, leaving its tab without a title.
    languageChange();
    // The right-hand pages end at x 345 + 473 = 818 and y 40 + 595 = 635, so 828 by 643 leaves a
    // margin of 10 at the side and 8 below. A larger minimum size hint wins.
    resize(QSize(828, 643).expandedTo(minimumSizeHint()));

    // The combo boxes use activated, which fires only on a user's choice, so filling or setting
    // them from code stays silent. It also fires when the current entry is picked again, so a slot
    // may receive the position already in effect.
    connect(m_pComboClan, &QComboBox::activated, this, [this](int index) { OnSelectClan(index); });
    connect(m_pComboAiType, &QComboBox::activated, this,
            [this](int index) { OnConstructionExistsChanged(index); });
    ConnectClanAiEdit(m_pValueLevel, this, [this] { OnLevelChanged(); });
    // Unlike activated, valueChanged also fires when code moves the slider, and repeatedly during
    // a drag. A subclass that loads stored values into the sliders has to tell that apart from
    // user input, which CEdClanAiConfigMask does with m_Loading.
    connect(m_pSliderMilitary, &QSlider::valueChanged, this,
            [this](int value) { OnMilitaryValueChanged(value); });
    connect(m_pComboTroupSize, &QComboBox::activated, this, [this](int index) { OnTroupSizeChanged(index); });
    ConnectClanAiEdit(m_pValueAttackFrequency, this, [this] { OnAttackFrequencyChanged(); });
    connect(m_pButtonInsertEnemy, &QPushButton::clicked, this, [this] { OnInsertEnemy(); });
    connect(m_pButtonRemoveEnemy, &QPushButton::clicked, this, [this] { OnRemoveEnemy(); });
    connect(m_pSliderConstruction, &QSlider::valueChanged, this,
            [this](int value) { OnConstructionValueChanged(value); });
    connect(m_pComboStartTroupsize, &QComboBox::activated, this,
            [this](int index) { OnStartTroupsizeChanged(index); });
    ConnectClanAiEdit(m_pValueEndTimeTroupsize, this, [this] { OnEndTimeTroupsizeChanged(); });
    connect(m_pComboMilitaryPassive, &QComboBox::activated, this,
            [this](int index) { OnMilitaryPassiveChanged(index); });
    // The lambda drops the new value, so an override has to read it from m_pSliderResourceMod.
    connect(m_pSliderResourceMod, &QSlider::valueChanged, this, [this] { OnResourceModChanged(); });
    // Double-clicks in any column count, as the column argument is dropped and just the row is
    // passed on.
    connect(m_pListViewBuildings, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OnDoubleClickedTechTree(item); });
    connect(m_pListViewUnitUpgrades, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OnDoubleClickedUnitUpgradeTechTree(item); });
    ConnectClanAiEdit(m_pValueMilitaryOnlyUnitTimer, this, [this] { OnMilitaryOnlyUnitTimerChanged(); });
    connect(m_pListViewMilitaryOnlyUnits, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OnDoubleClickedMilitaryOnlyUnits(item); });
    // Comes after languageChange and resize, so that it works on texts and a dialog size already
    // set.
    EdFitTexts(*this);
}

// The widget pointers need no delete here, as Qt parents delete their children.
CEdClanAiConfigMaskBase::~CEdClanAiConfigMaskBase() = default;

// Can be run again to retranslate, but it also resets state: the value labels return to their
// starting figures and both troop size boxes to their first entry, while the sliders stay put. The
// stored values have to be loaded into the controls again afterwards.
void CEdClanAiConfigMaskBase::languageChange() {
    setWindowTitle(TrClanAiConfigMask("AIPlayers Config"));
    m_pLabelClan->setText(TrClanAiConfigMask("AIPlayer"));
    // The markup is part of the translation key and makes the label show rich text, so a
    // translation needs its own tags to look the same.
    m_pLabelNoAIPlayers->setText(TrClanAiConfigMask(
        "<b><font size=\"+1\">There are no AiPlayers in the current TeamSetup !</font></b>"));
    m_pGroupClanData->setTitle(TrClanAiConfigMask("AIPlayer Personality"));
    m_pLabelAiType->setText(TrClanAiConfigMask("Ai Type"));
    m_pLabelLevel->setText(TrClanAiConfigMask("Level"));
    m_pGroupMilitary->setTitle(TrClanAiConfigMask("Military"));
    m_pLabelOffensive_2->setText(TrClanAiConfigMask("offensive"));
    // The starting pair of 100 and 0 goes with a slider at 0, its left end, beside the word
    // offensive.
    m_pLabelMilitaryOffensiveValue->setText(TrClanAiConfigMask("100"));
    m_pLabelDefensive_2->setText(TrClanAiConfigMask("defensive"));
    m_pLabelMilitaryDefensiveValue->setText(TrClanAiConfigMask("0"));
    m_pLabelTroupSize->setText(TrClanAiConfigMask("Maximal Troopsize +/-10%"));
    // OnTroupSizeChanged receives the position, not the number: 2 stands for 20 here. Inserting or
    // reordering entries changes what every later position means.
    FillClanAiCombo(m_pComboTroupSize, {"5", "10", "20", "30", "40", "50", "80"});
    m_pLabelAttackFrequency->setText(TrClanAiConfigMask("Max. attackfrequency in min."));
    // The 10 is plain text and does not follow CEdClanAiConfigMask::kMaxEnemies, so the two must
    // be changed together.
    SetClanAiHeader(m_pListEnemyScriptTags, {"Enemy ScriptTags (max. 10)"});
    m_pButtonInsertEnemy->setText(TrClanAiConfigMask("Insert"));
    m_pButtonRemoveEnemy->setText(TrClanAiConfigMask("Remove"));

    m_pGroupConstruction->setTitle(TrClanAiConfigMask("Construction"));
    m_pLabelOffensive->setText(TrClanAiConfigMask("offensive"));
    m_pLabelConstructionOffensiveValue->setText(TrClanAiConfigMask("100"));
    m_pLabelDefensive->setText(TrClanAiConfigMask("defensive"));
    m_pLabelConstructionDefensiveValue->setText(TrClanAiConfigMask("0"));
    m_pGroupConstruction_2->setTitle(TrClanAiConfigMask("Military"));
    m_pLabelStartTroupsize->setText(TrClanAiConfigMask("Starttroopsize"));
    // Has an extra 2 at the front, so positions are shifted by one against the maximal troop size
    // list: position 2 is 10 here but 20 there. The two lists cannot share one index table.
    FillClanAiCombo(m_pComboStartTroupsize, {"2", "5", "10", "20", "30", "40", "50", "80"});
    m_pLabelEndtimeTroupsize->setText(TrClanAiConfigMask("Max. troopsize reached in min."));
    m_pLabelMilitaryPassive->setText(TrClanAiConfigMask("Military"));
    m_pGroupResourceMod->setTitle(TrClanAiConfigMask("Resource Modifier"));
    m_pLabelResourceModVal->setText(TrClanAiConfigMask("100"));
    m_pLabelSelectBuildings->setText(
        TrClanAiConfigMask("Selected Buildings + Upgrades + UnitUpgrades will <b>NOT</b> be available in "
                           "this AIPlayer's TechTree"));
    // A mark in this list and the next one excludes an entry, whereas in the military only list it
    // includes a unit.
    SetClanAiHeader(m_pListViewBuildings, {"Type Id", "Upgrade", "Name", "Do not build"});
    SetClanAiHeader(m_pListViewUnitUpgrades, {"Unit Upgrade Id", "Name", "Unit", "Do not build"});
    m_pTypeDependend->setTabText(m_pTypeDependend->indexOf(tab), TrClanAiConfigMask("With Construction"));

    m_pLabelLevel_2->setText(TrClanAiConfigMask("Unitspawn timer (seconds)"));
    SetClanAiHeader(m_pListViewMilitaryOnlyUnits, {"UnitId", "Name", "Build"});
    m_pTypeDependend->setTabText(m_pTypeDependend->indexOf(Type_dependend_parameter),
                                 TrClanAiConfigMask("Military Only"));
}

// Like the other slots below, a fallback that logs and changes nothing, so the form can be created
// without a subclass. An override with a differing signature would leave this one in effect, and
// the warning then shows which slot was missed.
void CEdClanAiConfigMaskBase::OnConstructionExistsChanged(int) {
    qWarning("CEdClanAiConfigMaskBase::OnConstructionExistsChanged(int): Not implemented yet");
}

void CEdClanAiConfigMaskBase::OnMilitaryPassiveChanged(int) {
    qWarning("CEdClanAiConfigMaskBase::OnMilitaryPassiveChanged(int): Not implemented yet");
}

// The logged text says QListViewItem although the parameter is a QTreeWidgetItem; search logs for
// the former.
void CEdClanAiConfigMaskBase::OnDoubleClickedUnitUpgradeTechTree(QTreeWidgetItem*) {
    qWarning(
        "CEdClanAiConfigMaskBase::OnDoubleClickedUnitUpgradeTechTree(QListViewItem*): Not implemented yet");
}

// Gets no argument, as do the other line edit slots; an override reads the text from the field and
// has to handle empty or non-numeric input, because no validator is set on it here.
void CEdClanAiConfigMaskBase::OnLevelChanged() {
    qWarning("CEdClanAiConfigMaskBase::OnLevelChanged(): Not implemented yet");
}

void CEdClanAiConfigMaskBase::OnConstructionValueChanged(int) {
    qWarning("CEdClanAiConfigMaskBase::OnConstructionValueChanged(int): Not implemented yet");
}

void CEdClanAiConfigMaskBase::OnMilitaryValueChanged(int) {
    qWarning("CEdClanAiConfigMaskBase::OnMilitaryValueChanged(int): Not implemented yet");
}

void CEdClanAiConfigMaskBase::OnTroupSizeChanged(int) {
    qWarning("CEdClanAiConfigMaskBase::OnTroupSizeChanged(int): Not implemented yet");
}

void CEdClanAiConfigMaskBase::OnAttackFrequencyChanged() {
    qWarning("CEdClanAiConfigMaskBase::OnAttackFrequencyChanged(): Not implemented yet");
}

void CEdClanAiConfigMaskBase::OnInsertEnemy() {
    qWarning("CEdClanAiConfigMaskBase::OnInsertEnemy(): Not implemented yet");
}

void CEdClanAiConfigMaskBase::OnRemoveEnemy() {
    qWarning("CEdClanAiConfigMaskBase::OnRemoveEnemy(): Not implemented yet");
}

void CEdClanAiConfigMaskBase::OnSelectClan(int) {
    qWarning("CEdClanAiConfigMaskBase::OnSelectClan(int): Not implemented yet");
}

void CEdClanAiConfigMaskBase::OnDoubleClickedTechTree(QTreeWidgetItem*) {
    qWarning("CEdClanAiConfigMaskBase::OnDoubleClickedTechTree(QListViewItem*): Not implemented yet");
}

void CEdClanAiConfigMaskBase::OnDoubleClickedMilitaryOnlyUnits(QTreeWidgetItem*) {
    qWarning(
        "CEdClanAiConfigMaskBase::OnDoubleClickedMilitaryOnlyUnits(QListViewItem*): Not implemented yet");
}

void CEdClanAiConfigMaskBase::OnMilitaryOnlyUnitTimerChanged() {
    qWarning("CEdClanAiConfigMaskBase::OnMilitaryOnlyUnitTimerChanged(): Not implemented yet");
}

// The position refers to the start size list with its extra first entry, not to the one used by
// OnTroupSizeChanged.
void CEdClanAiConfigMaskBase::OnStartTroupsizeChanged(int) {
    qWarning("CEdClanAiConfigMaskBase::OnStartTroupsizeChanged(int): Not implemented yet");
}

void CEdClanAiConfigMaskBase::OnEndTimeTroupsizeChanged() {
    qWarning("CEdClanAiConfigMaskBase::OnEndTimeTroupsizeChanged(): Not implemented yet");
}

void CEdClanAiConfigMaskBase::OnResourceModChanged() {
    qWarning("CEdClanAiConfigMaskBase::OnResourceModChanged(): Not implemented yet");
}
