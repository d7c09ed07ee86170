// The rows of map objects, resources, portal points and water areas: height, scale, the lever, the Portal tab
// of portals and travel stones, the portal point's kit and name, and the Water tab.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "EdCreateWater.h"
#include "EdEntityPropertyWidget.h"
#include "EdEntitySelection.h"
#include "EdID.h"
#include "EdProductHub.h"
#include "EdPrompt.h"
#include "EdUndoRedoEntity.h"
#include "EdUndoRedoManager.h"
#include "FsFileSystem.h"
#include "GdAspectLever.h"
#include "GdAspectPlayerKit.h"
#include "GdAspectPortal.h"
#include "GdEntityIterator.h"
#include "GdObject.h"
#include "GdObjectResource.h"
#include "GdPortalPoint.h"
#include "GdWater.h"
#include "MtlWaterParameters.h"
#include "ResMain.h"
#include "ResObject.h"
#include "ResResource.h"

namespace {

// Caps the height typed for objects and resources, which both go through ApplyHeight; the level of
// a water is stored by ApplyWater without this cap.
constexpr float kMaxHeightDelta = 300.0f;
// Has to equal the text of the kit list's first row, which FillPlayerKitAndTeamLists adds;
// otherwise ApplyPortalPoint would take that row for a real kit.
constexpr const char* kNoKit = "none";
constexpr const char* kWaterParameterFile = "base/data/waterParameters.xml";

// The cast yields null both when GetAspect returns null and when the aspect is of another class,
// so callers need to test only one pointer.
template <class T>
T* ObjectsAspectOf(const CGdEntity& entity, int32_t type) {
    return dynamic_cast<T*>(entity.GetAspect(type));
}

// Six significant digits without trailing zeros: 12.3456789 becomes 12.3457 and 2.0 becomes 2.
QString ObjectsNumber(float value) {
    return QString::number(value, 'g', 6);
}

void ShowWaterNotPlaceable() {
    CEdPrompt::Warning(nullptr, QStringLiteral("Error"),
                       QStringLiteral("Water is not placeable! See logfile for details!"));
}

}  // namespace

// Row 0 stays empty so that an entity without a tag has a row to match; the other rows are keys,
// not texts, that contain one of the three parts in capitals. Callers select the current tag
// afterwards, since clearing drops the old selection.
void CEdEntityPropertyWidget::FillUiTags(QComboBox* combo) {
    combo->clear();
    combo->addItem(QString());
    static const char* const kParts[] = {"PORTAL", "JOURNEYSTONE", "MAP"};
    for (const auto& [key, text] : CResMain::GetInstance().GetNamedTexts()) {
        (void)text;
        for (const char* part : kParts) {
            if (key.find(part) == std::string::npos) continue;
            combo->addItem(FromGameText(key));
            // One hit is enough: a key holding both PORTAL and MAP would otherwise be listed
            // twice.
            break;
        }
    }
}

// Selects the first row with exactly this text. Without a match the selection stays where the
// caller left it, for example on the empty row after FillUiTags.
void CEdEntityPropertyWidget::SelectComboText(QComboBox* combo, const QString& text) {
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i) != text) continue;
        combo->setCurrentIndex(i);
        return;
    }
}

// The three lists are rebuilt from the presets loaded at the moment, which loses their selections;
// ShowWater has to run afterwards to select the water's own presets again.
void CEdEntityPropertyWidget::FillWaterPresets() {
    const CMtlWaterParameters& presets = CMtlWaterParameters::GetInstance();
    m_pColorParametersValue->clear();
    for (const auto& entry : presets.GetColorPresets())
        m_pColorParametersValue->addItem(FromGameText(entry.first));
    m_pLavaParametersValue->clear();
    for (const auto& entry : presets.GetLavaPresets())
        m_pLavaParametersValue->addItem(FromGameText(entry.first));
    m_pWaveParametersValue->clear();
    for (const auto& entry : presets.GetWavePresets())
        m_pWaveParametersValue->addItem(FromGameText(entry.first));
}

// The object's aspects decide which extra parts of the page appear; type, name, height and scale
// are filled either way. m_ShownEntity must already be this object, because the lever part calls a
// slot that works on that member.
void CEdEntityPropertyWidget::ShowObject(CGdObject& object) {
    m_pType->setText(Tr("Object"));
    for (QLineEdit* edit : {m_pAngleX, m_pAngleY, m_pAngleZ}) edit->setEnabled(true);

    if (const auto* lever = ObjectsAspectOf<CGdAspectLever>(object, CGdAspect::TYPE_LEVER)) {
        m_pFrameObject->show();
        m_pBtnEnableAspect->setChecked(lever->GetEnabled() != 0);
        // The slot is reused to set the button's text and check mark. The value passed is the
        // lever's own, so it finds no difference and neither writes nor commits an undo step.
        OnObjectSwitchState(lever->GetSwitchState() != 0);
    }
    // Portal is tested before travel stone here and in ApplyObject. The order must match, or an
    // object with both aspects would show the values of one and store them in the other.
    if (const auto* portal = ObjectsAspectOf<CGdAspectPortal>(object, CGdAspect::TYPE_PORTAL)) {
        m_pTab->setTabEnabled(m_pTab->indexOf(m_pTabPortalSettings), true);
        m_pFrameValueUiTagHeader->hide();
        for (QWidget* w :
             {static_cast<QWidget*>(m_pFrameValueTargetPortal), static_cast<QWidget*>(m_pFramePortalEnable),
              static_cast<QWidget*>(m_pBtnSelectTargetMap)})
            w->show();
        m_pLabelTargetMap->setText(Tr("Target Map"));
        FillUiTags(m_pUiTag);
        SelectComboText(m_pUiTag, FromGameText(portal->GetUIString()));
        m_pTargetMap->setText(FromGameText(portal->GetTargetMap()));
        m_pTargetPortal->setText(FromGameText(portal->GetTargetPoint()));
        // Only a counter of 0 counts as enabled; at 1 or 2 the box is clear.
        m_pPortalEnable->setChecked(portal->GetDisableCounter() == 0);
    } else if (const auto* stone =
                   ObjectsAspectOf<CGdAspectTravelStone>(object, CGdAspect::TYPE_TRAVEL_STONE)) {
        m_pTab->setTabEnabled(m_pTab->indexOf(m_pTabPortalSettings), true);
        m_pFrameValueUiTagHeader->show();
        for (QWidget* w :
             {static_cast<QWidget*>(m_pFramePortalEnable), static_cast<QWidget*>(m_pBtnSelectTargetMap),
              static_cast<QWidget*>(m_pFrameValueTargetPortal)})
            w->hide();
        m_pLabelTargetMap->setText(Tr("TS Name"));
        FillUiTags(m_pUiTag);
        SelectComboText(m_pUiTag, FromGameText(stone->GetUITag()));
        FillUiTags(m_pUiTagHeader);
        SelectComboText(m_pUiTagHeader, FromGameText(stone->GetUITagHeader()));
        m_pTargetMap->setText(FromGameText(stone->GetTargetMap()));
    }

    // This is the type number, the key of the record in CResMain, so two objects of one type show
    // the same number.
    m_pEntityId->setText(QString::number(object.GetObjectType()));
    m_pName->setText(FromGameText(CResMain::GetInstance().ObjectGet(object.GetObjectType()).GetEditorName()));
    m_pFrameValueHeight->show();
    m_pHeight->setText(ObjectsNumber(object.GetHeightDelta()));
    m_pFrameValueScaling->show();
    m_pScaling->setText(QString::number(object.GetScale(), 'f', 3));
    m_pName->setToolTip(m_pName->text());
}

// Shows the height row but no scaling row, which fits ApplyResource: it does not read the scale
// field.
void CEdEntityPropertyWidget::ShowResource(CGdObjectResource& resource) {
    m_pType->setText(Tr("Resource"));
    for (QLineEdit* edit : {m_pAngleX, m_pAngleY, m_pAngleZ}) edit->setEnabled(true);
    m_pEntityId->setText(QString::number(resource.GetObjectType()));
    m_pName->setText(
        FromGameText(CResMain::GetInstance().ResourceGet(resource.GetObjectType()).GetEditorName()));
    m_pFrameValueHeight->show();
    m_pHeight->setText(ObjectsNumber(resource.GetHeightDelta()));
    m_pName->setToolTip(m_pName->text());
}

// Text that is empty or not a number reads as 0 and is stored as height 0. The snapshot is
// committed before the setter runs, because it has to hold the old height.
void CEdEntityPropertyWidget::ApplyHeight(CGdObject& object) {
    const float value = m_pHeight->text().toFloat();
    if (value == object.GetHeightDelta()) return;
    CommitUndo();
    // Only an upper bound: objects may sink into the ground.
    const float stored = std::min(value, kMaxHeightDelta);
    object.SetHeightDelta(stored);
    // Typing 450 stores 300, and the field then reads 300 too, so the next write-back finds
    // nothing to change.
    m_pHeight->setText(ObjectsNumber(stored));
}

void CEdEntityPropertyWidget::ApplyResource(CGdObjectResource& resource) {
    ApplyHeight(resource);
    ApplyRotation();
    ApplyPosition();
    // Runs even when ApplyPosition returned early; the resource is then given the position it
    // already has.
    resource.SetPosition(resource.GetWorldPosition());
}

// Each step compares a field with the stored value and calls CommitUndo only ahead of a
// difference, so one write-back may call it several times. ApplyRotation and ApplyPosition work on
// m_ShownEntity rather than on the parameter, so both must be the same object.
void CEdEntityPropertyWidget::ApplyObject(CGdObject& object) {
    ApplyHeight(object);
    ApplyRotation();
    ApplyPosition();

    // Each text that differs is stored after the snapshot is handed over.
    const auto write = [this](const QString& text, const std::string& current, const auto& store) {
        const std::string value = ToGameText(text);
        if (value == current) return;
        CommitUndo();
        store(value);
    };
    if (auto* portal = ObjectsAspectOf<CGdAspectPortal>(object, CGdAspect::TYPE_PORTAL)) {
        write(m_pTargetMap->text(), portal->GetTargetMap(),
              [portal](const std::string& v) { portal->SetTargetMap(v); });
        write(m_pTargetPortal->text(), portal->GetTargetPoint(),
              [portal](const std::string& v) { portal->SetTargetPoint(v); });
        write(m_pUiTag->currentText(), portal->GetUIString(),
              [portal](const std::string& v) { portal->SetUIString(v); });
        // The counter nests: one step per write-back, so a portal disabled twice needs two.
        if (m_pPortalEnable->isChecked() && portal->GetDisableCounter() != 0) {
            CommitUndo();
            portal->Enable();
        } else if (!m_pPortalEnable->isChecked() && portal->GetDisableCounter() == 0) {
            CommitUndo();
            portal->Disable();
        }
    } else if (auto* stone = ObjectsAspectOf<CGdAspectTravelStone>(object, CGdAspect::TYPE_TRAVEL_STONE)) {
        write(m_pTargetMap->text(), stone->GetTargetMap(),
              [stone](const std::string& v) { stone->SetTargetMap(v); });
        write(m_pUiTagHeader->currentText(), stone->GetUITagHeader(),
              [stone](const std::string& v) { stone->SetUITagHeader(v); });
        write(m_pUiTag->currentText(), stone->GetUITag(),
              [stone](const std::string& v) { stone->SetUITag(v); });
    }

    // Empty or unreadable text reads as 0, so that, a typed 0 and a negative number such as -2 all
    // end as scale 1, in the field as well.
    float scale = m_pScaling->text().toFloat();
    if (scale <= 0.0f) {
        scale = 1.0f;
        m_pScaling->setText(QStringLiteral("1"));
    }
    if (scale != object.GetScale()) {
        CommitUndo();
        object.SetScale(scale);
    }
}

void CEdEntityPropertyWidget::OnObjectEnableAspect(bool on) {
    if (!m_ShownEntity) return;
    auto* lever = ObjectsAspectOf<CGdAspectLever>(*m_ShownEntity, CGdAspect::TYPE_LEVER);
    // An equal state ends here, so setting the box from ShowObject cannot create an undo step.
    if (!lever || on == (lever->GetEnabled() != 0)) return;
    CommitUndo();
    if (on)
        lever->Enable();
    else
        lever->Disable();
}

// Serves as a slot and as a display helper for ShowObject. The lever is touched only on a real
// difference, while the button is updated in every case, even with no entity shown.
void CEdEntityPropertyWidget::OnObjectSwitchState(bool on) {
    if (m_ShownEntity) {
        auto* lever = ObjectsAspectOf<CGdAspectLever>(*m_ShownEntity, CGdAspect::TYPE_LEVER);
        if (lever && on != (lever->GetSwitchState() != 0)) {
            CommitUndo();
            lever->SetSwitchState(on ? 1 : 0);
        }
    }
    m_pBtnSwitchState->setChecked(on);
    m_pBtnSwitchState->setText(on ? Tr("On") : Tr("Off"));
}

void CEdEntityPropertyWidget::OnSelectTargetMap() {
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    files.SetFallbackDirectory();
    const QString folder = FromGameText(CEdProductHub::GetInstance().GetProductFolder()) + QLatin1Char('/');
    const QString path = CEdPrompt::GetOpenFileName(this, Tr("Enter Filename"), folder, QStringLiteral("*.*"),
                                                    QStringLiteral("Select Map"));
    // Cleared before the checks below, so that their early return cannot leave the fallback
    // directory set.
    files.ClearFallbackDirectory();
    const QString marker = QStringLiteral("redist/");
    const int at = path.indexOf(marker);
    // A cancelled dialog gives an empty path. A file outside a redist folder is ignored as well,
    // because no relative path can be cut from it.
    if (path.isEmpty() || at < 0) return;
    // For D:/game/redist/maps/test.map the marker starts at 8 and is 7 long, so the text from 15
    // on remains: maps/test.map.
    m_pTargetMap->setText(path.mid(at + marker.size()));
    // Called by hand, because setText does not raise the editingFinished signal of a line edit.
    ApplyChanges();
}

// The id field holds the point's own ID here, not a type number as for objects. ShowPlayerKit
// reads m_ShownEntity, which therefore has to be this point already.
void CEdEntityPropertyWidget::ShowPortalPoint(CGdPortalPoint& point) {
    m_pFrameValuePlayerKit->show();
    for (QLineEdit* edit : {m_pAngleX, m_pAngleY, m_pAngleZ}) edit->setEnabled(true);
    m_pEntityId->setText(QString::number(point.GetRef().ID));
    m_pType->setText(Tr("PortalEndPoint"));
    ShowPlayerKit();
    m_pFrameValuePortalName->show();
    m_pPortalName->setText(FromGameText(point.GetName()));
}

// Keeps the rule that no two portal points share a player kit. A conflict is reported and ends the
// write-back at once, so angles, position and name are not stored either.
void CEdEntityPropertyWidget::ApplyPortalPoint(CGdPortalPoint& point) {
    const QString kit = m_pPlayerKit->currentText();
    const bool none = kit == QString::fromLatin1(kNoKit);
    const auto* ownKit = ObjectsAspectOf<CGdAspectPlayerKit>(point, CGdAspect::TYPE_PLAYER_KIT);
    if (!none) {
        const std::string name = ToGameText(kit);
        CGdEntityIterator it(CGdEntity::CATEGORY_PORTAL_POINT);
        while (CGdEntity* other = it.Next()) {
            // The point itself is skipped, or its own unchanged kit would count as a conflict.
            if (other->GetRef() == point.GetRef()) continue;
            const auto* otherKit = ObjectsAspectOf<CGdAspectPlayerKit>(*other, CGdAspect::TYPE_PLAYER_KIT);
            if (!otherKit || otherKit->GetPlayerKit() != name) continue;
            CEdPrompt::Information(nullptr, Tr("Error"),
                                   Tr("PortalPoint for the selected PlayerKit already exists!"));
            // Row 0 is the fallback for a point without a kit; a point that has one gets its row
            // back on the next line.
            m_pPlayerKit->setCurrentIndex(0);
            if (ownKit) SelectComboText(m_pPlayerKit, FromGameText(ownKit->GetPlayerKit()));
            return;
        }
    } else if (ownKit) {
        CommitUndo();
        point.RemoveAspect(CGdAspect::TYPE_PLAYER_KIT);
    }
    // Each step commits the snapshot only before a real change, so a write-back without one keeps it pending.
    ApplyPlayerKit();
    ApplyRotation();
    ApplyPosition();
    point.SetPosition(point.GetWorldPosition());
    const std::string name = ToGameText(m_pPortalName->text());
    if (name != point.GetName()) {
        CommitUndo();
        point.SetName(name, true);
    }
}

// The angle rows are hidden because the description holds no angles, and the height row shows the
// water level instead of a height above ground.
void CEdEntityPropertyWidget::ShowWater(CGdWater& water) {
    m_pType->setText(Tr("Water"));
    m_pButtonUpdateWater->setEnabled(true);
    m_pButtonUpdateWater->show();
    m_pFrameValueHeight->show();
    for (QWidget* frame : {m_pFrameValueAngleX, m_pFrameValueAngleY, m_pFrameValueAngleZ}) frame->hide();
    m_pTab->setTabEnabled(m_pTab->indexOf(m_pTabWaterSettings), true);
    const CGdWater::SWaterData description = water.GetData();
    // Types count from 1 and rows from 0, so type 1 selects row 0. Type 0 gives -1, which clears
    // the selection, and ApplyWater turns that back into 0.
    m_pWaterTypeValue->setCurrentIndex(int(description.Type) - 1);
    SelectComboText(m_pColorParametersValue, FromGameText(description.ColorParameters));
    SelectComboText(m_pWaveParametersValue, FromGameText(description.WaveParameters));
    SelectComboText(m_pLavaParametersValue, FromGameText(description.LavaParameters));
    m_pHeight->setText(ObjectsNumber(description.Level));
}

// A water is not changed in place: a difference in the description deletes it and builds another.
// The reference is dead once RecreateWater has run, so callers must not use it after this method.
void CEdEntityPropertyWidget::ApplyWater(CGdWater& water) {
    CGdWater::SWaterData description;
    description.Type = uint32_t(m_pWaterTypeValue->currentIndex() + 1);
    description.ColorParameters = ToGameText(m_pColorParametersValue->currentText());
    description.WaveParameters = ToGameText(m_pWaveParametersValue->currentText());
    description.LavaParameters = ToGameText(m_pLavaParametersValue->currentText());
    description.Level = m_pHeight->text().toFloat();
    // Without this test each write-back of the page would delete and rebuild the water.
    if (description == water.GetData()) return;
    RecreateWater(water, description, false);
}

// Replaces a water by a new one with the given description. With keepOnFailure the old water is
// rebuilt if the new description does not fit, and no undo step is made; without it the water is
// lost in that case and the loss is recorded for undo.
bool CEdEntityPropertyWidget::RecreateWater(CGdWater& water, const CGdWater::SWaterData& description,
                                            bool keepOnFailure) {
    // These values are copied now because the water is deleted before they are needed.
    const CMatVector3 position = water.GetWorldPosition();
    const uint32_t shape = water.GetFormatVersion();
    const CGdWater::SWaterData old = water.GetData();
    const CGdEntityRef oldRef = water.GetRef();
    CEdID& ids = CEdID::GetInstance();
    // An id of 0 is treated as no editor id, and nothing is carried over to the new water.
    const uint32_t id = ids.FindEntity(oldRef);
    // Removing the editor id would also strip it from every undo entry, so a water the page loses is recorded
    // as removed instead; undo then creates it again under the same id.
    std::unique_ptr<CEdUndoRedoEntity> removal;
    if (!keepOnFailure) {
        removal = std::make_unique<CEdUndoRedoEntity>("Undo entity modifications");
        // The entry has to take in the water while it still exists, so this happens before the
        // delete although the entry may be dropped unused.
        removal->AddEntity(&water, CEdUndoRedoEntity::eRemoved);
    }
    // Cleared ahead of the delete so that the member does not point to a destroyed entity.
    m_ShownEntity = nullptr;
    delete &water;

    // Tested only after the delete, so the old water is no longer there when the new one is
    // checked.
    const bool placeable = WaterFitsAgain(position, description.Level, shape);
    CGdWater* created = nullptr;
    if (placeable)
        created = CreateWater(position, description, uint8_t(shape));
    else if (keepOnFailure)
        // Nothing else would bring it back: the old water is rebuilt as it was, which needs no test.
        created = CreateWater(position, old, uint8_t(shape));

    if (created) {
        // The snapshot taken when the water was shown holds its old description.
        if (!keepOnFailure) CommitUndo();
        m_ShownEntity = created;
        m_ShownRef = created->GetRef();
        // The new water takes over the editor id of the old one, which keeps that id in use across
        // the rebuild.
        if (id) ids.Set(id, created->GetRef());
    } else {
        ClearPage();
        if (removal) {
            // The pending snapshot describes a change to a water that is now gone; the removal
            // entry takes its place.
            m_PendingUndo.reset();
            // release() passes the entry on without deleting it; the unique_ptr would otherwise
            // destroy it at the end of this block's function.
            CEdUndoRedoManager::GetInstance().Push(removal.release());
        }
        // The selection drops it and empties the page through its change signal.
        CEdEntitySelection::GetInstance().Remove(oldRef, false);
    }
    if (!placeable) ShowWaterNotPlaceable();
    // Tells whether the wanted description fitted, not whether a water is shown: with
    // keepOnFailure the result is false even when the old water was rebuilt.
    return placeable;
}

// Rebuilds the shown water with its own description. The local pointer is dead after
// RecreateWater, which has set m_ShownEntity to the new water.
void CEdEntityPropertyWidget::OnUpdateWaterBlockbits() {
    auto* water = dynamic_cast<CGdWater*>(m_ShownEntity);
    if (!water) return;
    RecreateWater(*water, water->GetData(), true);
    UpdateEntityWorldData();
}

void CEdEntityPropertyWidget::OnReloadWaterXML() {
    CMtlWaterParameters& presets = CMtlWaterParameters::GetInstance();
    presets.ResetToDefaults();
    try {
        presets.Load(kWaterParameterFile);
    } catch (const std::exception& error) {
        // The defaults stay; the user learns why the lists are short.
        CEdPrompt::Warning(nullptr, Tr("Error"), QString::fromLocal8Bit(error.what()));
    }
    // Needed after a failed load too, because the reset above has already replaced the presets.
    presets.NotifyListeners();
    // A counter rather than a flag, so fills may nest. While it is above 0, slots that test it
    // ignore the signals raised by refilling the lists.
    ++m_Filling;
    FillLists();
    // Comes after the lists are filled, since the water's presets can only be selected among
    // existing rows.
    if (auto* water = dynamic_cast<CGdWater*>(m_ShownEntity)) ShowWater(*water);
    --m_Filling;
}
