/*
 * Shows the single selected entity on the property page and writes edited fields back to it.
 * Selection and change signals lead to UpdateEntityWorldData, which takes an undo snapshot of a
 * newly shown entity and fills the page through ShowEntity. Edits come in through the slots at the
 * end and go through ApplyChanges to the Apply methods, where CommitUndo hands over the snapshot
 * taken before the edit. m_ShownEntity is null while nothing is shown, which turns all write-back
 * off. m_Filling and m_Applying keep the page's own field changes from being taken for edits.
 */
#include "EdEntityPropertyWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "BaseStringConversion.h"
#include "EdEntitySelection.h"
#include "EdGameWidget.h"
#include "EdLootMask.h"
#include "EdMerchantMask.h"
#include "EdPrompt.h"
#include "EdUndoRedoEntity.h"
#include "EdUndoRedoManager.h"
#include "GdAspectNPCTag.h"
#include "GdBuilding.h"
#include "GdEntityArea.h"
#include "GdEntityPositioned.h"
#include "GdEntitySoundZones.h"
#include "GdEntityZone.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdObject.h"
#include "GdObjectResource.h"
#include "GdPortalPoint.h"
#include "SignalHandler.h"

namespace {

constexpr const char* kPropertyUndoLabel = "Undo entity modifications";

// The text the page shows as the category of a shown entity; null for categories without their own rows.
const char* CategoryText(uint32_t category) {
    switch (category) {
        case CGdEntity::CATEGORY_FIGURE: return "Figure";
        case CGdEntity::CATEGORY_BUILDING: return "Building";
        case CGdEntity::CATEGORY_OBJECT: return "Object";
        case CGdEntity::CATEGORY_RESOURCE_OBJECT: return "Resource";
        case CGdEntity::CATEGORY_WATER: return "Water";
        case CGdEntity::CATEGORY_ATMO_ZONE: return "AtmoZone";
        case CGdEntity::CATEGORY_MUSIC_ZONE: return "MusicZone";
        case CGdEntity::CATEGORY_PORTAL_POINT: return "PortalEndPoint";
        case CGdEntity::CATEGORY_DEFENSE_AREA: return "DefenseZone";
        case CGdEntity::CATEGORY_NO_BUILD_AREA: return "NoBuildZone";
        case CGdEntity::CATEGORY_SCRIPT_ZONE: return "ScriptZone";
        default: return nullptr;
    }
}

// Zones use the angle rows for their sizes, script groups have none.
bool HasRotationRows(uint32_t category) {
    // Decides whether UpdateEntityWorldData may refresh the angle rows as angles; doing so for a
    // zone would overwrite its sizes. This is wider than TakesRotation: water is shown with angles
    // but cannot be turned from the page.
    switch (category) {
        case CGdEntity::CATEGORY_SCRIPT_GROUP:
        case CGdEntity::CATEGORY_ATMO_ZONE:
        case CGdEntity::CATEGORY_MUSIC_ZONE:
        case CGdEntity::CATEGORY_DEFENSE_AREA:
        case CGdEntity::CATEGORY_NO_BUILD_AREA:
        case CGdEntity::CATEGORY_SCRIPT_ZONE:
            return false;
        default:
            return true;
    }
}

// Figures, buildings, objects, resources and portal points are turned from the page.
bool TakesRotation(uint32_t category) {
    switch (category) {
        case CGdEntity::CATEGORY_FIGURE:
        case CGdEntity::CATEGORY_BUILDING:
        case CGdEntity::CATEGORY_OBJECT:
        case CGdEntity::CATEGORY_RESOURCE_OBJECT:
        case CGdEntity::CATEGORY_PORTAL_POINT:
            return true;
        default:
            return false;
    }
}

bool IsZone(uint32_t category) {
    // Relies on the order of the category numbers. Portal points lie inside the range and are
    // taken out by hand, so a category added between the two ends would count as a zone.
    return category >= CGdEntity::CATEGORY_ATMO_ZONE && category <= CGdEntity::CATEGORY_SCRIPT_ZONE &&
           category != CGdEntity::CATEGORY_PORTAL_POINT;
}

QString Number(float value) {
    // Six significant digits: 1234.5678 shows as 1234.57 and 1234567 as 1.23457e+06. The text can
    // therefore be coarser than the entity's value.
    return QString::number(value, 'g', 6);
}

}  // namespace

// Uses the base form's translation context, not this class's own name; texts looked up under
// another context would stay untranslated.
QString CEdEntityPropertyWidget::Tr(const char* text) {
    return QCoreApplication::translate("CEdEntityPropertyWidgetBase", text);
}

// Game texts are in the ANSI code page. QString::fromStdString would read them as UTF-8 and spoil
// characters beyond ASCII, so they go through the wide form.
QString CEdEntityPropertyWidget::FromGameText(const std::string& text) {
    return QString::fromStdU16String(AnsiToWide(text));
}

// The way back for FromGameText; the two have to be used as a pair, or a text would change just by
// being shown and applied.
std::string CEdEntityPropertyWidget::ToGameText(const QString& text) {
    return WideToAnsi(text.toStdU16String());
}

CEdEntityPropertyWidget::CEdEntityPropertyWidget(QWidget* parent)
    : CEdEntityPropertyWidgetBase(parent),
      m_pLootMask(std::make_unique<CEdLootMask>(parent)),
      m_pMerchantMask(std::make_unique<CEdMerchantMask>(parent)) {
    for (QWidget* w : {m_pLayoutWorldData, m_pLayoutGameData1, m_pLayoutGameData2, m_pLayoutPortal,
                       m_pLayoutBuildingUpgrades})
        w->layout()->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_pBuildingUpgradesLayout->setSizeConstraint(QLayout::SetDefaultConstraint);

    m_pLstLoot->setHeaderLabels({Tr("Index"), Tr("Type"), Tr("Loot"), Tr("ID"), Tr("DropChance")});
    m_pLstItems->setHeaderLabels(
        {Tr("Slot"), Tr("Type"), Tr("Item"), Tr("ID"), Tr("Count"), Tr("Sell Price"), Tr("Buy Price"), Tr("Level")});
    for (QTreeWidget* list : {m_pLstLoot, m_pLstItems})
        list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pWaterTypeValue->addItems({Tr("Water"), Tr("Swamp"), Tr("Lava"), Tr("Ice")});

    // Puts the page into its empty state before any signal is connected, so the first update
    // starts from known fields.
    ClearPage();

    // By signature: the hub overloads SigEntityDeleted, and the slots are the form's virtual ones.
    CSignalHandler* hub = &CSignalHandler::GetInstance();
    // These signals share one slot that takes nothing from them: it reads the selection anew and
    // works out for itself what has to be redrawn.
    connect(hub, SIGNAL(SigSelectionChanged()), this, SLOT(UpdateEntityWorldData()));
    connect(hub, SIGNAL(SigEntityPropertyChanges()), this, SLOT(UpdateEntityWorldData()));
    connect(hub, SIGNAL(SigEntityDeleted()), this, SLOT(UpdateEntityWorldData()));
    connect(hub, SIGNAL(SigEntityPropertiesUndone(CGdEntityPositioned*)), this,
            SLOT(ResetUndo(CGdEntityPositioned*)));

    m_pTimeStart->setInputMask(QStringLiteral("99:99"));
    m_pTimeEnd->setInputMask(QStringLiteral("99:99"));
}

CEdEntityPropertyWidget::~CEdEntityPropertyWidget() {
    // A field that still has the focus would lose it while the form is torn down and call the write-back on a
    // half-destroyed page; with nothing shown it now returns at once.
    m_ShownEntity = nullptr;
    // The focus is cleared while the page and its fields are still whole, and after the pointer
    // above is null, so the write-back this causes ends in ApplyChanges at its first test.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
    m_pMerchantMask.reset();
    m_pLootMask.reset();
}

void CEdEntityPropertyWidget::OnGameDataChanged() {
    UpdateEntityWorldData();
}

// Hands the waiting snapshot to the undo manager. It is moved out first, so a second call before
// the next TakeSnapshot pushes nothing, and several Apply steps of one edit can each call it and
// still make one undo step. For script groups the snapshot is dropped.
void CEdEntityPropertyWidget::CommitUndo() {
    std::unique_ptr<CEdUndoRedoEntity> entry = std::move(m_PendingUndo);
    if (entry && m_ShownRef.Category != CGdEntity::CATEGORY_SCRIPT_GROUP)
        CEdUndoRedoManager::GetInstance().Push(entry.release());
}

// Records the entity as it is now, so it must be called before an edit reaches the entity. A
// snapshot still waiting is replaced and lost.
void CEdEntityPropertyWidget::TakeSnapshot(CGdEntityPositioned& entity) {
    m_PendingUndo = std::make_unique<CEdUndoRedoEntity>(kPropertyUndoLabel);
    m_PendingUndo->AddEntity(&entity, CEdUndoRedoEntity::eModified);
}

// Brings the page in line with the selection. A new entity fills the whole page; for the one
// already shown just angles, position and height are read again, so other fields keep their
// content.
void CEdEntityPropertyWidget::UpdateEntityWorldData() {
    CEdEntitySelection& selection = CEdEntitySelection::GetInstance();
    const uint32_t count = selection.GetCount();
    if (count == 0) {
        ClearPage();
        return;
    }
    if (count > 1) {
        // Clearing also forgets the shown entity, so nothing typed into the page while several are
        // selected can reach any of them.
        ClearPage();
        m_pName->setText(Tr("(multiple selection)"));
        m_pType->setText(Tr("(multiple selection)"));
        return;
    }
    // A selected entity without a position fails the cast and is treated as if nothing were
    // selected.
    auto* entity = dynamic_cast<CGdEntityPositioned*>(selection.GetSingleEntity());
    if (!entity) {
        ClearPage();
        return;
    }
    // A re-created entity may reuse the address; its game id tells it apart.
    if (entity != m_ShownEntity || !(entity->GetRef() == m_ShownRef)) {
        // The snapshot comes first, so it holds the entity's state from before the page could
        // write to it.
        TakeSnapshot(*entity);
        ShowEntity(entity);
    }
    if (!m_ShownEntity) return;
    if (HasRotationRows(m_ShownRef.Category)) ShowRotation(*m_ShownEntity);
    ShowPosition(*m_ShownEntity);
    if (m_ShownRef.Category == CGdEntity::CATEGORY_OBJECT ||
        m_ShownRef.Category == CGdEntity::CATEGORY_RESOURCE_OBJECT)
        m_pHeight->setText(Number(static_cast<const CGdObject*>(m_ShownEntity)->GetHeightDelta()));
}

// After an undo the waiting snapshot no longer matches the entity, so a new one is taken from the
// restored state. Undos of entities that are not on the page are ignored.
void CEdEntityPropertyWidget::ResetUndo(CGdEntityPositioned* entity) {
    if (!entity || entity != m_ShownEntity) return;
    TakeSnapshot(*entity);
    // ShowEntity disables tabs while clearing, and Qt leaves a current tab that gets disabled. The
    // tab is remembered so the user stays where they were.
    const int page = m_pTab->currentIndex();
    ShowEntity(entity);
    m_pTab->setCurrentIndex(page);
}

// Fills the whole page from the entity; null leaves it cleared. m_Filling is set around the work
// because setting fields sends the same signals as typing, and ApplyChanges would write
// half-filled rows back.
void CEdEntityPropertyWidget::ShowEntity(CGdEntityPositioned* entity) {
    m_Filling = 1;
    ClearPage();
    if (!entity) {
        m_Filling = 0;
        return;
    }
    // ClearPage has just hidden these frames, so they are brought back before the rows are filled.
    for (QWidget* frame : {m_pFrameValueAngleX, m_pFrameValueAngleY, m_pFrameValueAngleZ}) {
        frame->show();
        frame->setEnabled(true);
    }
    // Both members must be set before FillLists and ShowCategory, which choose their content by
    // them and not by the parameter.
    m_ShownRef = entity->GetRef();
    m_ShownEntity = entity;
    FillLists();
    for (QWidget* w : {static_cast<QWidget*>(m_pTag), static_cast<QWidget*>(m_pLevel),
                       static_cast<QWidget*>(m_pPlayerKit)})
        w->setEnabled(true);
    // Runs before ShowCategory, so a zone can put its sizes into the angle rows afterwards and
    // have the last word.
    ShowRotation(*entity);
    ShowPosition(*entity);
    for (QWidget* w : {static_cast<QWidget*>(m_pValueX), static_cast<QWidget*>(m_pValueZ),
                       static_cast<QWidget*>(m_pCopyPos)})
        w->setEnabled(true);
    // An entity without the tag aspect leaves the field empty, as ClearPage left it.
    if (const auto* tag = dynamic_cast<const CGdAspectNPCTag*>(entity->GetAspect(CGdAspect::TYPE_NPC_TAG)))
        m_pTag->setText(FromGameText(tag->GetNPCTag()));
    ShowCategory();
    ShowLoot(entity);
    m_Filling = 0;
}

// The order of the class tests matters: a resource is also an object, so it is tested first or it
// would get the plain object rows. ApplyCategory goes through the classes in the same order; a
// class added here belongs there too, or its rows would be shown but not written back.
void CEdEntityPropertyWidget::ShowCategory() {
    // Categories without rows of their own yet are named, and turnable ones get their angle fields.
    if (const char* text = CategoryText(m_ShownRef.Category)) m_pType->setText(Tr(text));
    if (TakesRotation(m_ShownRef.Category))
        for (QLineEdit* edit : {m_pAngleX, m_pAngleY, m_pAngleZ}) edit->setEnabled(true);
    // By class, not by category: an entity of another class may carry the category number.
    if (auto* figure = dynamic_cast<CGdFigure*>(m_ShownEntity))
        ShowFigure(*figure);
    else if (CGdBuilding* building = ShownBuilding())
        ShowBuilding(*building);
    else if (auto* noBuild = dynamic_cast<CGdEntityAreaNoBuild*>(m_ShownEntity))
        ShowNoBuildZone(*noBuild);
    else if (auto* defense = dynamic_cast<CGdEntityAreaDefense*>(m_ShownEntity))
        ShowDefenseZone(*defense);
    else if (auto* script = dynamic_cast<CGdEntityScriptZone*>(m_ShownEntity))
        ShowScriptZone(*script);
    else if (auto* atmo = dynamic_cast<CGdEntityAtmoZone*>(m_ShownEntity))
        ShowAtmoZone(*atmo);
    else if (auto* music = dynamic_cast<CGdEntityMusicZone*>(m_ShownEntity))
        ShowMusicZone(*music);
    else if (auto* resource = dynamic_cast<CGdObjectResource*>(m_ShownEntity))
        ShowResource(*resource);
    else if (auto* object = dynamic_cast<CGdObject*>(m_ShownEntity))
        ShowObject(*object);
    else if (auto* point = dynamic_cast<CGdPortalPoint*>(m_ShownEntity))
        ShowPortalPoint(*point);
    else if (auto* water = dynamic_cast<CGdWater*>(m_ShownEntity))
        ShowWater(*water);
}

// Returns every row to the state for no entity. The pointer is dropped first, so signals sent
// while fields are emptied find nothing to write to. m_ShownRef and the waiting snapshot are left
// alone; showing an entity replaces both.
void CEdEntityPropertyWidget::ClearPage() {
    m_ShownEntity = nullptr;
    m_pLstLoot->clear();
    m_pEntityId->setText(Tr("0"));
    m_pName->clear();
    m_pType->clear();
    m_pName->setToolTip(QString());
    {
        // Emptying the spin box is not an edit.
        const QSignalBlocker quiet(m_pLevel);
        m_pLevel->setValue(0);
    }
    m_pLevel->setEnabled(false);
    m_pTag->clear();
    m_pTag->setEnabled(false);

    m_pFrameValueTeam->setEnabled(true);
    for (QWidget* w : {static_cast<QWidget*>(m_pFrameValueLevel), static_cast<QWidget*>(m_pFrameValueTeam),
                       static_cast<QWidget*>(m_pFrameValuePlayerKit), static_cast<QWidget*>(m_pFrameValueUnitSpawn),
                       static_cast<QWidget*>(m_pFrameValueHeight), static_cast<QWidget*>(m_pFrameValueBuildTower),
                       static_cast<QWidget*>(m_pFrameValueTroupSize), static_cast<QWidget*>(m_pFrameValueScaling),
                       static_cast<QWidget*>(m_pFrameValueAngleX), static_cast<QWidget*>(m_pFrameValueAngleY),
                       static_cast<QWidget*>(m_pFrameValueAngleZ), static_cast<QWidget*>(m_pFrameValuePortalName),
                       static_cast<QWidget*>(m_pFrameObject), static_cast<QWidget*>(m_pButtonUpdateWater),
                       static_cast<QWidget*>(m_pGroupBuildingFlags), static_cast<QWidget*>(m_pFrameValueRoaming)})
        w->hide();

    // Default captions, put back in case the last entity's rows were given others.
    m_pLabelHeight->setText(Tr("Height"));
    m_pLabelAngleX->setText(Tr("AngleX"));
    for (QLineEdit* edit : {m_pAngleX, m_pAngleY, m_pAngleZ, m_pValueX, m_pValueZ}) {
        edit->clear();
        edit->setEnabled(false);
    }
    m_pCopyPos->setEnabled(false);

    // Tabs are found by their page widget, so their order in the form may change. Disabling the
    // current one makes Qt switch away from it, which is why ResetUndo and Reselect restore the
    // tab themselves.
    for (QWidget* page : {m_pTabLoot, m_pTabBuildingUpgrades, m_pTabPortalSettings, m_pTabWaterSettings,
                          m_pTabMerchant, m_pTabMusicZone})
        m_pTab->setTabEnabled(m_pTab->indexOf(page), false);
    m_pTab->setTabText(m_pTab->indexOf(m_pTabMusicZone), Tr("Music Zone"));
    m_pLabelOpener->setText(Tr("Opener"));
    m_pLabelMusicLoop->setText(Tr("MusicLoop"));
    for (QWidget* frame : {m_pFrameValueOpenerAlt, m_pFrameValueMusicLoopAlt, m_pFrameValueOpenerB,
                           m_pFrameValueOpenerAltB, m_pFrameValueMusicLoopAltB, m_pFrameValueMusicLoopB,
                           m_pFrameValueMusicProbability})
        frame->show();
    m_pRoaming->setChecked(false);

    // The boxes are made for one entity, so they are deleted, not hidden. The list is emptied
    // right after, or the next clear would delete them twice.
    for (QCheckBox* box : m_UpgradeBoxes) delete box;
    m_UpgradeBoxes.clear();
    m_SoundFolder.clear();
}

// Writes the page back to the shown entity. m_Applying is set meanwhile so that fields changed or
// left during the work do not start a second write-back through OnUpdateEntity.
void CEdEntityPropertyWidget::ApplyChanges() {
    if (!m_ShownEntity || m_Filling) return;
    m_Applying = 1;
    ApplyTag();
    ApplyCategory();
    // Tested again because an Apply step may have emptied the page, for example by taking the
    // entity out of the selection for a moment.
    if (m_ShownEntity) ShowLoot(m_ShownEntity);
    m_Applying = 0;
    // Runs after the flag is cleared and reads position and angles back, so the fields show what
    // the entity now holds and not what was typed.
    UpdateEntityWorldData();
}

// Lets the entity's class decide which rows are written, with the category as the last resort. The
// resource test has to stay ahead of the object test here as well.
void CEdEntityPropertyWidget::ApplyCategory() {
    // Categories without values of their own yet take the position (and turnable ones the angles).
    const uint32_t category = m_ShownRef.Category;
    if (auto* figure = dynamic_cast<CGdFigure*>(m_ShownEntity)) {
        ApplyFigure(*figure);
    } else if (CGdBuilding* building = ShownBuilding()) {
        ApplyBuilding(*building);
    } else if (auto* noBuild = dynamic_cast<CGdEntityAreaNoBuild*>(m_ShownEntity)) {
        ApplyNoBuildZone(*noBuild);
    } else if (auto* defense = dynamic_cast<CGdEntityAreaDefense*>(m_ShownEntity)) {
        ApplyDefenseZone(*defense);
    } else if (auto* script = dynamic_cast<CGdEntityScriptZone*>(m_ShownEntity)) {
        ApplyScriptZone(*script);
    } else if (auto* atmo = dynamic_cast<CGdEntityAtmoZone*>(m_ShownEntity)) {
        ApplyAtmoZone(*atmo);
    } else if (auto* music = dynamic_cast<CGdEntityMusicZone*>(m_ShownEntity)) {
        ApplyMusicZone(*music);
    } else if (auto* resource = dynamic_cast<CGdObjectResource*>(m_ShownEntity)) {
        ApplyResource(*resource);
    } else if (auto* object = dynamic_cast<CGdObject*>(m_ShownEntity)) {
        ApplyObject(*object);
    } else if (auto* point = dynamic_cast<CGdPortalPoint*>(m_ShownEntity)) {
        ApplyPortalPoint(*point);
    } else if (auto* water = dynamic_cast<CGdWater*>(m_ShownEntity)) {
        ApplyWater(*water);
    } else if (TakesRotation(category)) {
        ApplyRotation();
        ApplyPosition();
    } else if (IsZone(category)) {
        // Zones take no angles, since their angle rows hold sizes.
        ApplyPosition();
    }
}

// Needs a shown entity, which ApplyChanges has checked. An entity has the tag aspect or lacks it:
// a changed text replaces it, an emptied field removes it, and a new text adds it.
void CEdEntityPropertyWidget::ApplyTag() {
    CGdEntityPositioned* entity = m_ShownEntity;
    const std::string tag = ToGameText(m_pTag->text());
    const auto* aspect = dynamic_cast<const CGdAspectNPCTag*>(entity->GetAspect(CGdAspect::TYPE_NPC_TAG));
    if (aspect) {
        // The comparison must come first: the entity's own unchanged tag would be found as used
        // and bring up the error with every edit of any other field.
        if (aspect->GetNPCTag() == tag || IsTagUsed(tag)) return;
        // Committed once the change is certain, so a refused or unchanged tag leaves no empty undo
        // step.
        CommitUndo();
        entity->RemoveAspect(CGdAspect::TYPE_NPC_TAG);
        // The pointer is not kept here; the aspect gets its entity through the constructor.
        if (!tag.empty()) new CGdAspectNPCTag(*entity, tag);
    } else if (!tag.empty() && !IsTagUsed(tag)) {
        CommitUndo();
        new CGdAspectNPCTag(*entity, tag);
    }
}

// More than a query: a tag that is taken also brings up a message, so ask only when the tag is
// about to be set. The message takes the focus from the edited field, and m_Applying stops the
// write-back that would follow.
bool CEdEntityPropertyWidget::IsTagUsed(const std::string& tag) {
    if (!CGdIdAdministration::GetInstance().GetEntityByTag(tag)) return false;
    CEdPrompt::Information(nullptr, Tr("Error"), Tr("Tag already exists!"));
    return true;
}

// Rebuilds the lists for the category in m_ShownRef, which must be set by then. Emptying and
// filling them changes their current entries, so this belongs inside the time m_Filling is set.
void CEdEntityPropertyWidget::FillLists() {
    m_pPlayerKit->clear();
    m_pTeam->clear();
    // A defense area's two rows name its owner and priority.
    if (m_ShownRef.Category == CGdEntity::CATEGORY_DEFENSE_AREA)
        FillDefenseLists();
    else
        FillPlayerKitAndTeamLists();
    FillWaterPresets();
}

// Takes the entity out of the selection and puts it back, with one frame drawn in between so the
// view passes through the unselected state. The page may be cleared and filled again on the way,
// so the open tab is restored at the end.
void CEdEntityPropertyWidget::Reselect(const CGdEntityRef& ref) {
    const int page = m_pTab->currentIndex();
    CEdEntitySelection& selection = CEdEntitySelection::GetInstance();
    selection.Remove(ref, true);
    DrawFrame();
    selection.Add(ref);
    m_pTab->setCurrentIndex(page);
}

void CEdEntityPropertyWidget::DrawFrame() {
    // Calls the view's timer handler directly instead of waiting for its next tick; without a game
    // view nothing is drawn.
    if (CEdGameWidget* view = CEdGameWidget::GetInstance()) view->OnDrawTimer();
}

// Drops signals that come from the page's own work: m_Filling while an entity is being shown,
// m_Applying while an edit is being written.
void CEdEntityPropertyWidget::OnUpdateEntity() {
    if (m_Filling || m_Applying) return;
    ApplyChanges();
}

void CEdEntityPropertyWidget::OnTeamChanged(const QString&) {
    ApplyChanges();
}

void CEdEntityPropertyWidget::OnPlayerKitChanged(const QString&) {
    ApplyChanges();
    // The pointer is passed by value, so ClearPage inside ShowEntity can reset the member without
    // losing the entity. If applying has emptied the page, null arrives and it stays cleared.
    ShowEntity(m_ShownEntity);
}

// Forgets the shown entity without reading it, so this works even when the entity has gone with
// its map.
void CEdEntityPropertyWidget::OnMapChanged() {
    ClearPage();
}
