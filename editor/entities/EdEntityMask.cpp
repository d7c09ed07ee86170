/*
 * Turns the choices on the palette's pages into tool settings and keeps the shown page and the
 * view's active tool in step. The constructor builds the record trees, and the Fill methods later
 * use the same trees to turn the current item back into its database record. Most setting slots
 * end in OnMouseToolChange, which reads the whole page afresh and hands the result to the view, so
 * no slot keeps a partly updated record. Page and tool can each change the other, and
 * m_FollowingTool together with comparisons against the current state stops them from chasing each
 * other. Snap to grid is the one setting shared by pages, and it travels through the session data.
 */
#include "EdEntityMask.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include "BaseAssert.h"
#include "BaseStringConversion.h"
#include "EdResourceTree.h"
#include "EdSessionData.h"
#include "EdToolView.h"
#include "GdEntity.h"
#include "MyQDoubleValidator.h"
#include "ResBuildingBase.h"
#include "ResBuildingRTS.h"
#include "ResMain.h"
#include "ResObject.h"
#include "ResResource.h"
#include "ResUnitBase.h"
#include "ResUnitNPC.h"
#include "ResUnitRTS.h"

namespace {

// Pi divided by 180: the spin boxes work in degrees and the tool records in radians, so 90 becomes
// about 1.5708.
constexpr float kMaskDegreesToRadians = 0.017453292f;
// RTS unit records with one of these flag bits set are not offered for placement.
constexpr uint8_t kHiddenUnitFlags = 0x30;

QString TrEntityMask(const char* text) {
    return QCoreApplication::translate("CEdEntityMask", text);
}

// Giving the parent to the item's constructor appends it there and makes the parent its owner, so
// the pointer needs no delete.
QTreeWidgetItem* NewItem(QTreeWidgetItem* parent, const QString& text) {
    auto* item = new QTreeWidgetItem(parent);
    item->setText(0, text);
    return item;
}

// A record item shows the record's name and its type id.
void SetRecordTexts(QTreeWidgetItem* item, const std::string& name, uint32_t id) {
    item->setText(0, CEdEntityMask::FromGameText(name));
    item->setText(1, QString::number(id));
}

}  // namespace

// Goes through UTF-16, which is how QString stores its text, so the code page matters only in the
// narrow string. FromGameText is the reverse path.
std::string CEdEntityMask::ToGameText(const QString& text) {
    return WideToAnsi(text.toStdU16String());
}

QString CEdEntityMask::FromGameText(const std::string& text) {
    return QString::fromStdU16String(AnsiToWide(text));
}

// Passes its own class name down when none is given, so the base's default name is not used. The
// tree pointers stay null until CreateTree and ResourceCreateTree have run, and the Fill methods
// check for that, so a slot that runs early simply finds no record.
CEdEntityMask::CEdEntityMask(QWidget* parent, const char* name)
    : CEdEntityMaskBase(parent, name ? name : "CEdEntityMask") {
    UpdateGameDataLists();

    // Two columns, matching the name and id that SetRecordTexts writes to columns 0 and 1.
    const QStringList columns{TrEntityMask("Type"), TrEntityMask("ID")};
    m_BuildingsListBox->setHeaderLabels(columns);
    QTreeWidgetItem* buildings =
        new QTreeWidgetItem(m_BuildingsListBox, QStringList(TrEntityMask("Buildings")));
    CreateTree(buildings, CEdMouseTool::eBuilding);

    m_ObjectsListBox->setHeaderLabels(columns);
    QTreeWidgetItem* objects = new QTreeWidgetItem(m_ObjectsListBox, QStringList(TrEntityMask("Objects")));
    // Objects and resources are separate trees under two roots of one list widget, which is why
    // FillObjects has to look up the current item in both.
    QTreeWidgetItem* resources =
        new QTreeWidgetItem(m_ObjectsListBox, QStringList(TrEntityMask("Resources")));
    CreateTree(objects, CEdMouseTool::eObject);
    ResourceCreateTree(resources, CEdMouseTool::eObject);

    m_UnitsListBox->setHeaderLabels(columns);
    QTreeWidgetItem* units = new QTreeWidgetItem(m_UnitsListBox, QStringList(TrEntityMask("Units")));
    CreateTree(units, CEdMouseTool::eUnit);

    // The line edit is the validator's parent and deletes it with itself.
    m_pHeightValue->setValidator(new CMyQDoubleValidator(0.0, 300.0, 3, m_pHeightValue));
}

// Defaulted here and not in the header, because there TEdResourceTree is only declared and the
// unique_ptr members need the complete type to delete their trees.
CEdEntityMask::~CEdEntityMask() = default;

// Makes the tree objects for one tool and adds each record under its editor group and subgroup.
// Units and buildings get an RTS and an NPC branch, each with its own tree object, so the Fill
// methods can tell the two apart by which tree knows the item.
void CEdEntityMask::CreateTree(QTreeWidgetItem* root, int tool) {
    const CResMain& db = CResMain::GetInstance();
    switch (tool) {
        case CEdMouseTool::eUnit: {
            m_UnitsRTS = std::make_unique<TEdResourceTree<CResUnitBase>>(NewItem(root, TrEntityMask("RTS")),
                                                                         m_UnitsListBox);
            for (const auto& [id, unit] : db.GetUnitsRTS()) {
                // Either bit is enough to skip the unit: flags 0x10 or 0x21 are left out, while
                // 0x0F stays. NPC units below are added without this test.
                if (unit.GetFlags() & kHiddenUnitFlags) continue;
                QTreeWidgetItem* item =
                    m_UnitsRTS->AddRecord(unit.GetEditorGroup(), unit.GetEditorSubgroup(), unit);
                SetRecordTexts(item, unit.GetEditorName(), unit.GetNumber());
            }
            m_UnitsNPC = std::make_unique<TEdResourceTree<CResUnitBase>>(NewItem(root, TrEntityMask("NPC")),
                                                                         m_UnitsListBox);
            for (const auto& [id, unit] : db.GetUnitsNPC()) {
                QTreeWidgetItem* item =
                    m_UnitsNPC->AddRecord(unit.GetEditorGroup(), unit.GetEditorSubgroup(), unit);
                SetRecordTexts(item, unit.GetEditorName(), unit.GetNumber());
            }
            break;
        }
        case CEdMouseTool::eObject: {
            // Objects have no RTS and NPC split, so their groups hang directly under the given
            // root.
            m_Objects = std::make_unique<TEdResourceTree<CResObject>>(root, m_ObjectsListBox);
            for (const auto& [id, object] : db.GetObjects()) {
                QTreeWidgetItem* item =
                    m_Objects->AddRecord(object.GetEditorGroup(), object.GetEditorSubgroup(), object);
                SetRecordTexts(item, object.GetEditorName(), object.GetID());
            }
            break;
        }
        case CEdMouseTool::eBuilding: {
            m_BuildingsRTS = std::make_unique<TEdResourceTree<CResBuildingRTS>>(
                NewItem(root, TrEntityMask("RTS")), m_BuildingsListBox);
            for (const auto& [id, building] : db.GetBuildingsRTS()) {
                QTreeWidgetItem* item = m_BuildingsRTS->AddRecord(building.GetEditorGroup(),
                                                                  building.GetEditorSubgroup(), building);
                SetRecordTexts(item, building.GetEditorName(), building.GetID());
            }
            m_BuildingsNPC = std::make_unique<TEdResourceTree<CResBuildingNPC>>(
                NewItem(root, TrEntityMask("NPC")), m_BuildingsListBox);
            for (const auto& [id, building] : db.GetBuildingsNPC()) {
                QTreeWidgetItem* item = m_BuildingsNPC->AddRecord(building.GetEditorGroup(),
                                                                  building.GetEditorSubgroup(), building);
                SetRecordTexts(item, building.GetEditorName(), building.GetID());
            }
            break;
        }
        // Other tools have no record tables here and add nothing, without a report.
        default:
            break;
    }
}

void CEdEntityMask::ResourceCreateTree(QTreeWidgetItem* root, int tool) {
    if (tool != CEdMouseTool::eObject) {
        AssertFailedMsg(".\\EdEntityMask.cpp", 0, "CEdEntityMask::ResourceCreateTree",
                        "CEdEntityMask::ResourceCreateTree: Unsupported type: %u.", unsigned(tool));
        // Leaves m_Resources null, which FillObjects treats as having no resources.
        return;
    }
    m_Resources = std::make_unique<TEdResourceTree<CResResource>>(root, m_ObjectsListBox);
    for (const auto& [id, resource] : CResMain::GetInstance().GetResources()) {
        QTreeWidgetItem* item =
            m_Resources->AddRecord(resource.GetEditorGroup(), resource.GetEditorSubgroup(), resource);
        // Resources show no id.
        item->setText(0, FromGameText(resource.GetEditorName()));
    }
}

// Answers from the page shown, not from the tool active in the view. While the waterfall tool
// works from the Objects page, the answer is therefore the object tool.
CEdMouseTool::EMouseTool CEdEntityMask::GetToolType() const {
    const int page = m_pTab->currentIndex();
    switch (page) {
        case PAGE_OBJECTS:
            return CEdMouseTool::eObject;
        case PAGE_UNITS:
            return CEdMouseTool::eUnit;
        case PAGE_BUILDINGS:
            return CEdMouseTool::eBuilding;
        case PAGE_WATER:
            return CEdMouseTool::eWater;
        default:
            AssertFailedMsg(".\\EdEntityMask.cpp", 0, "CEdEntityMask::GetToolType",
                            "CEdEntityMask::GetToolType: Unsupported tab: %u.", unsigned(page));
            return CEdMouseTool::EMouseTool(kNoTool);
    }
}

// The counterpart of OnTabChanged. Two tools lead to the Objects page, so the mapping can't be
// reversed from the page alone.
void CEdEntityMask::OnMouseToolUpdate(CEdMouseTool::EMouseTool type) {
    int page = -1;
    switch (type) {
        case CEdMouseTool::eUnit:
            page = PAGE_UNITS;
            break;
        case CEdMouseTool::eObject:
        case CEdMouseTool::eWaterfall:
            page = PAGE_OBJECTS;
            break;
        case CEdMouseTool::eBuilding:
            page = PAGE_BUILDINGS;
            break;
        case CEdMouseTool::eWater:
            page = PAGE_WATER;
            break;
        case CEdMouseTool::eMisc:
            page = PAGE_MISC;
            break;
        default:
            return;
    }
    // Leaves early when the page is shown already, which is the case when the tool change came
    // from OnTabChanged.
    if (m_pTab->currentIndex() == page) return;
    // The view announces a tool before it makes it active: the page must not switch tools back meanwhile.
    m_FollowingTool = true;
    m_pTab->setCurrentIndex(page);
    // Qt emits the page change inside setCurrentIndex, so the flag has done its work by now. Left
    // set, it would make OnTabChanged ignore the user's own page changes.
    m_FollowingTool = false;
}

// Makes the shown page's tool active. With the unit tool active, opening the Buildings page asks
// the view for the building tool; opening the Units page asks for nothing.
void CEdEntityMask::OnTabChanged() {
    if (m_FollowingTool) return;
    IEdToolView& view = IEdToolView::Get();
    // Read before the switch because the Objects page needs it to accept the waterfall tool as
    // well as the object tool.
    const int active = view.GetCurrentMouseToolType();
    int tool = 0;
    switch (m_pTab->currentIndex()) {
        case PAGE_UNITS:
            tool = CEdMouseTool::eUnit;
            break;
        case PAGE_OBJECTS:
            // The waterfall tool places from the Objects page too.
            if (active == CEdMouseTool::eWaterfall) return;
            tool = CEdMouseTool::eObject;
            break;
        case PAGE_BUILDINGS:
            tool = CEdMouseTool::eBuilding;
            break;
        case PAGE_WATER:
            tool = CEdMouseTool::eWater;
            break;
        case PAGE_MISC:
            tool = CEdMouseTool::eMisc;
            break;
        default:
            return;
    }
    // Asking only on a difference avoids activating a tool again that is already in use.
    if (active != tool) view.SetMouseTool(tool);
}

// Starts from a new record on each call, so fields a page does not fill keep their defaults
// instead of values from another page.
void CEdEntityMask::OnMouseToolChange(CEdMouseTool::EMouseTool type) {
    CEdMouseTool::SToolValue value;
    bool filled = false;
    switch (type) {
        case CEdMouseTool::eUnit:
            filled = FillUnits(value);
            break;
        case CEdMouseTool::eObject:
            filled = FillObjects(value);
            break;
        case CEdMouseTool::eBuilding:
            filled = FillBuildings(value);
            break;
        case CEdMouseTool::eWater:
            filled = FillWater(value);
            break;
        case CEdMouseTool::eMisc:
            filled = FillMisc(value);
            break;
        default:
            break;
    }
    // Without a usable choice the view is not called, so a tool keeps the settings it was last
    // given.
    if (!filled) return;
    IEdToolView& view = IEdToolView::Get();
    view.SetMouseToolValue(type, value);
    // Both tools place from the Objects page, so the waterfall tool gets the same record and can
    // be switched to without choosing again.
    if (type == CEdMouseTool::eObject) view.SetMouseToolValue(CEdMouseTool::eWaterfall, value);
    // Activation comes after the settings, so the tool starts with the new record. The object,
    // unit and building pages only pass settings here and leave the active tool alone.
    if (type == CEdMouseTool::eWater || type == CEdMouseTool::eMisc) view.SetMouseTool(type);
}

// Looks up the current item in the RTS tree first and in the NPC tree only when that fails. Root
// and group rows are in the list too but stand for no record, so they end in false.
bool CEdEntityMask::FillUnits(CEdMouseTool::SToolValue& value) const {
    const QTreeWidgetItem* item = m_UnitsListBox->currentItem();
    const CResUnitBase* unit = m_UnitsRTS ? m_UnitsRTS->FindRecord(item) : nullptr;
    // Has to be taken before the NPC lookup, since afterwards a non-null pointer would no longer
    // show which tree the unit came from.
    const bool rts = unit != nullptr;
    if (!unit && m_UnitsNPC) unit = m_UnitsNPC->FindRecord(item);
    if (!unit) return false;
    // RTS units carry their own kind as category, while NPC units all share one fixed value.
    value.category = rts ? int32_t(unit->GetKind()) : int32_t(RES_UNIT_NPC);
    value.typeId = unit->GetNumber();
    value.isRts = rts ? 1 : 0;
    value.tag = ToGameText(m_pUnitsTag->text());
    // Filled even when the random angle is on; the flag set below travels with it, so the tool
    // receives both.
    value.angle = float(m_UnitsSpinBoxAngle->value()) * kMaskDegreesToRadians;
    value.playerKit = ToGameText(m_pUnitsComboPlayerKit->currentText());
    value.team = ToGameText(m_pUnitsComboTeam->currentText());
    value.level = uint16_t(m_UnitsSpinBoxLevel->value());
    value.randomAngle = m_UnitsCheckBoxRandomAngle->isChecked() ? 1 : 0;
    value.snapToGrid = m_UnitsCheckBoxSnapToGrid->isChecked() ? 1 : 0;
    return true;
}

// Tries the object tree, then the resource tree. The type id comes from a different table in each
// case, so isResource and category must be set together with it.
bool CEdEntityMask::FillObjects(CEdMouseTool::SToolValue& value) const {
    const QTreeWidgetItem* item = m_ObjectsListBox->currentItem();
    if (const CResObject* object = m_Objects ? m_Objects->FindRecord(item) : nullptr) {
        value.isResource = 0;
        value.category = CGdEntity::CATEGORY_OBJECT;
        value.typeId = object->GetID();
    } else if (const CResResource* resource = m_Resources ? m_Resources->FindRecord(item) : nullptr) {
        value.isResource = 1;
        value.category = CGdEntity::CATEGORY_RESOURCE_OBJECT;
        value.typeId = resource->GetID();
    } else {
        return false;
    }
    // From here on objects and resources are treated alike, as both are set up with the same
    // controls.
    value.tag = ToGameText(m_pObjectsTag->text());
    value.angle = float(m_ObjectsSpinBoxAngle->value()) * kMaskDegreesToRadians;
    value.randomAngle = m_ObjectsCheckBoxRandomAngle->isChecked() ? 1 : 0;
    value.snapToGrid = m_ObjectsCheckBoxSnapToGrid->isChecked() ? 1 : 0;
    value.spray = m_ObjectsCheckBoxSpray->isChecked() ? 1 : 0;
    value.sprayDensity = uint16_t(m_ObjectsSpinBoxSprayDensity->value());
    // The control holds whole hundredths, so 150 becomes a factor of 1.5 and 100 becomes 1.0.
    value.value = float(m_pObjectHeight->value()) * 0.01f;
    return true;
}

// Works like FillUnits, but the two trees hold different record types, so the result is kept as a
// pointer to their common base class.
bool CEdEntityMask::FillBuildings(CEdMouseTool::SToolValue& value) const {
    const QTreeWidgetItem* item = m_BuildingsListBox->currentItem();
    const CResBuildingBase* building = m_BuildingsRTS ? m_BuildingsRTS->FindRecord(item) : nullptr;
    const bool rts = building != nullptr;
    if (!building && m_BuildingsNPC) building = m_BuildingsNPC->FindRecord(item);
    if (!building) return false;
    // RTS and NPC buildings share this category, so isRts is what tells the two id tables apart.
    value.category = CGdEntity::CATEGORY_BUILDING;
    value.isRts = rts ? 1 : 0;
    value.typeId = building->GetID();
    value.tag = ToGameText(m_pBuildingsTag->text());
    value.angle = float(m_BuildingsSpinBoxAngle->value()) * kMaskDegreesToRadians;
    value.playerKit = ToGameText(m_pBuildingsComboPlayerKit->currentText());
    value.team = ToGameText(m_pBuildingsComboTeam->currentText());
    value.randomAngle = m_BuildingsCheckBoxRandomAngle->isChecked() ? 1 : 0;
    value.snapToGrid = m_BuildingsCheckBoxSnapToGrid->isChecked() ? 1 : 0;
    value.unitSpawn = uint16_t(m_BuildingsSpinBoxUnitSpawn->value());
    value.level = uint16_t(m_BuildingsSpinBoxLevel->value());
    return true;
}

void CEdEntityMask::OnSnapToGridChanged(bool state) {
    // A box that has the value already emits nothing, which ends the exchange with the session.
    m_ObjectsCheckBoxSnapToGrid->setChecked(state);
    // Setting all three boxes keeps the pages equal, whichever of them the change came from.
    m_BuildingsCheckBoxSnapToGrid->setChecked(state);
    m_UnitsCheckBoxSnapToGrid->setChecked(state);
}

void CEdEntityMask::SetSnapToGrid(bool on) {
    // Without session data the setting stays on the page where it was made and is not passed on.
    if (CEdSessionData* session = IEdToolView::Get().GetSessionData()) session->SetSnapToGrid(on);
}

void CEdEntityMask::OnGameDataChanged() {
    UpdateGameDataLists();
}

void CEdEntityMask::OnMapChanged() {
    UpdateGameDataLists();
}

// Hides QWidget::show, which is not virtual, so only calls made through this class arrive here;
// other ways of showing the palette are caught by showEvent. A widget that is already visible gets
// no show event, so the refill can't be left to showEvent alone.
void CEdEntityMask::show() {
    UpdateGameDataLists();
    // Tells the showEvent raised by QWidget::show that the lists are fresh, which saves a second
    // refill that would also reset the combo boxes again.
    m_RefilledByShow = true;
    QWidget::show();
    // Cleared at once so that a later show event, for example after the dock was hidden, refills
    // the lists.
    m_RefilledByShow = false;
}

void CEdEntityMask::showEvent(QShowEvent* event) {
    // Shown through its dock window rather than show(): the lists are refilled all the same.
    if (!m_RefilledByShow) UpdateGameDataLists();
    CEdEntityMaskBase::showEvent(event);
}

// Places the tab widget and its pages by hand. At 400 by 600 the tabs fill the whole area and each
// page's layout widget gets 400 by 560.
void CEdEntityMask::resizeEvent(QResizeEvent* event) {
    CEdEntityMaskBase::resizeEvent(event);
    const int width = event->size().width();
    const int height = event->size().height();
    m_pTab->setGeometry(0, 0, width, height);
    for (QWidget* layout :
         {m_pLayoutObjects, m_pLayoutUnits, m_pLayoutBuildings, m_pLayoutWater, m_pLayoutMisc})
        layout->setGeometry(0, 0, width, height - 40);
}

// --- the setting slots ---

void CEdEntityMask::OnObjectsAngleChanged(int) {
    // The new value in the argument is not needed: FillObjects reads every control of the page
    // again. The other slots that ignore their argument rely on the same thing.
    OnMouseToolChange(CEdMouseTool::eObject);
}

void CEdEntityMask::OnObjectsAngleStateChanged(bool on) {
    // A fixed angle can't be edited while the random angle is on. The spin box keeps its number,
    // so it is back in use once the box is cleared.
    m_ObjectsSpinBoxAngle->setEnabled(!on);
    OnMouseToolChange(CEdMouseTool::eObject);
}

void CEdEntityMask::OnObjectsLevelChanged(int) {
    OnMouseToolChange(CEdMouseTool::eObject);
}

void CEdEntityMask::OnObjectsSelectionChanged() {
    OnMouseToolChange(CEdMouseTool::eObject);
}

void CEdEntityMask::OnObjectsSprayStateChanged(bool on) {
    // The density matters only while spraying, so the field and its label follow the check box.
    m_ObjectsSpinBoxSprayDensity->setEnabled(on);
    m_ObjectsLabelSprayDensity->setEnabled(on);
    OnMouseToolChange(CEdMouseTool::eObject);
}

void CEdEntityMask::OnObjectsSprayDensityChanged(int) {
    OnMouseToolChange(CEdMouseTool::eObject);
}

void CEdEntityMask::OnObjectsHeightChanged(int) {
    OnMouseToolChange(CEdMouseTool::eObject);
}

void CEdEntityMask::OnObjectsSnapToGridStateChanged(bool on) {
    // The session comes first so the shared setting is up to date on the other pages before this
    // page's record is sent.
    SetSnapToGrid(on);
    OnMouseToolChange(CEdMouseTool::eObject);
}

void CEdEntityMask::OnUnitsAngleChanged(int) {
    OnMouseToolChange(CEdMouseTool::eUnit);
}

void CEdEntityMask::OnUnitsAngleStateChanged(bool on) {
    m_UnitsSpinBoxAngle->setEnabled(!on);
    OnMouseToolChange(CEdMouseTool::eUnit);
}

void CEdEntityMask::OnUnitsLevelChanged(int) {
    OnMouseToolChange(CEdMouseTool::eUnit);
}

void CEdEntityMask::OnUnitsSelectionChanged() {
    OnMouseToolChange(CEdMouseTool::eUnit);
}

void CEdEntityMask::OnUnitsSnapToGridStateChanged(bool on) {
    SetSnapToGrid(on);
    OnMouseToolChange(CEdMouseTool::eUnit);
}

void CEdEntityMask::OnUnitsPlayerKitChanged(const QString&) {
    // Must run before the record is filled, because FillUnits reads both combo boxes and would
    // otherwise send the new kit with the previous kit's team.
    SelectTeamOfPlayerKit(m_pUnitsComboPlayerKit, m_pUnitsComboTeam);
    OnMouseToolChange(CEdMouseTool::eUnit);
}

void CEdEntityMask::OnBuildingsAngleChanged(int) {
    OnMouseToolChange(CEdMouseTool::eBuilding);
}

void CEdEntityMask::OnBuildingsLevelChanged(int) {
    OnMouseToolChange(CEdMouseTool::eBuilding);
}

void CEdEntityMask::OnBuildingsSelectionChanged() {
    OnMouseToolChange(CEdMouseTool::eBuilding);
}

void CEdEntityMask::OnBuildingsUnitCountChanged(int) {
    OnMouseToolChange(CEdMouseTool::eBuilding);
}

void CEdEntityMask::OnBuildingsAngleStateChanged(bool on) {
    // Mirrors the angle handling of the Objects and Units pages: random on means the fixed angle
    // is locked.
    m_BuildingsSpinBoxAngle->setEnabled(!on);
    OnMouseToolChange(CEdMouseTool::eBuilding);
}

void CEdEntityMask::OnBuildingsSnapToGridStateChanged(bool on) {
    SetSnapToGrid(on);
    OnMouseToolChange(CEdMouseTool::eBuilding);
}

void CEdEntityMask::OnBuildingsPlayerKitChanged(const QString&) {
    // The same order as for units: the team follows the kit before FillBuildings reads both.
    SelectTeamOfPlayerKit(m_pBuildingsComboPlayerKit, m_pBuildingsComboTeam);
    OnMouseToolChange(CEdMouseTool::eBuilding);
}

void CEdEntityMask::OnWaterSelectionChanged() {
    // Choosing water also activates its tool through OnMouseToolChange, whereas choosing an entity
    // record only updates settings.
    OnMouseToolChange(CEdMouseTool::eWater);
}

// The slot does not learn which page's tag field changed, so it refreshes the settings of the tool
// active in the view. A tool for which OnMouseToolChange has no case is sent nothing.
void CEdEntityMask::OnTagChanged(const QString&) {
    OnMouseToolChange(CEdMouseTool::EMouseTool(IEdToolView::Get().GetCurrentMouseToolType()));
}

// Takes its target from the active tool just as OnTagChanged does, so the edited page must belong
// to that tool for the new value to be sent.
void CEdEntityMask::OnValueChanged() {
    OnMouseToolChange(CEdMouseTool::EMouseTool(IEdToolView::Get().GetCurrentMouseToolType()));
}
