/*
 * Changes the level or the roaming aspect of the selected entities in one go. Both "Apply" slots
 * work alike: they resolve the selection to living entities, pass over those of the wrong
 * category, hand each one to a single undo entry before changing it, push the entry and report the
 * count. The count decides whether listeners are told of a change and which box appears.
 */
#include "EdMassChangeLevelMask.h"

#include <QCheckBox>
#include <QFrame>
#include <QRadioButton>
#include <QSpinBox>
#include <memory>
#include <vector>

#include "BaseAssert.h"
#include "EdEntitySelection.h"
#include "EdPrompt.h"
#include "EdUndoRedoEntity.h"
#include "EdUndoRedoManager.h"
#include "GdAspectRoam.h"
#include "GdBuilding.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "SignalHandler.h"

namespace {

// The selected entities that still exist, each with its reference.
std::vector<CGdEntity*> SelectedEntities() {
    std::vector<CGdID> refs;
    CEdEntitySelection::GetInstance().GetEntities(refs);
    std::vector<CGdEntity*> entities;
    const CGdIdAdministration& ids = CGdIdAdministration::GetInstance();
    for (const CGdID& ref : refs) {
        CGdEntity* entity = ids.GetEntityByRef(ref);
        // The entity found must also carry the very reference asked for; a look-up that yields
        // nothing or an entity with another reference drops out of the list.
        if (entity && entity->GetRef() == ref) entities.push_back(entity);
    }
    return entities;
}

// Backs up the category test with a checked cast. A mismatch is reported under the caller's name
// and gives null, which callers must skip.
template <typename T>
T* Typed(CGdEntity& entity, const char* function) {
    auto* typed = dynamic_cast<T*>(&entity);
    if (!typed) AssertFailed("EdMassChangeLevelMask", 0, function);
    return typed;
}

}  // namespace

// Hidden explicitly, so that showing the parent does not bring the dialog up with it.
CEdMassChangeLevelMask::CEdMassChangeLevelMask(QWidget* parent) : CEdMassChangeLevelMaskBase(parent) {
    hide();
}

CEdMassChangeLevelMask::~CEdMassChangeLevelMask() = default;

// Disabling the frame also disables the check box and "Apply" button inside it, so OnSetRoaming
// cannot be clicked while "Buildings" is chosen.
void CEdMassChangeLevelMask::OnTypeChanged() {
    m_pFrameRoaming->setEnabled(m_pBtnFigures->isChecked());
}

void CEdMassChangeLevelMask::OnSetLevel() {
    const bool units = m_pBtnFigures->isChecked();
    // The spin box holds 1 to 30, so the narrowing loses nothing.
    const auto level = uint16_t(m_pLevel->value());
    auto entry = std::make_unique<CEdUndoRedoEntity>("Undo mass change level");
    int count = 0;
    for (CGdEntity* entity : SelectedEntities()) {
        if (units && entity->GetCategory() == CGdEntity::CATEGORY_FIGURE) {
            auto* figure = Typed<CGdFigure>(*entity, "CEdMassChangeLevelMask::OnSetLevel");
            if (!figure) continue;
            // The entry gets the entity while it still has its old level; after SetLevel only the
            // new one could be seen.
            entry->AddEntity(figure, CEdUndoRedoEntity::eModified);
            figure->SetLevel(level);
            ++count;
        } else if (!units && entity->GetCategory() == CGdEntity::CATEGORY_BUILDING) {
            auto* building = Typed<CGdBuilding>(*entity, "CEdMassChangeLevelMask::OnSetLevel");
            if (!building) continue;
            entry->AddEntity(building, CEdUndoRedoEntity::eModified);
            building->SetLevel(level);
            ++count;
        }
    }
    CEdUndoRedoManager::GetInstance().Push(std::move(entry));
    Report(count);
}

void CEdMassChangeLevelMask::OnSetRoaming() {
    const bool roam = m_pRoaming->isChecked();
    auto entry = std::make_unique<CEdUndoRedoEntity>("Undo mass change roaming");
    int count = 0;
    for (CGdEntity* entity : SelectedEntities()) {
        if (entity->GetCategory() != CGdEntity::CATEGORY_FIGURE) continue;
        // Counted before the aspect is tested: with three figures selected, two of them roaming
        // already, switching roaming on changes one but reports success for three.
        ++count;
        const bool roams = entity->HasAspect(CGdAspect::TYPE_ROAM);
        if (roam && !roams) {
            entry->AddEntity(entity, CEdUndoRedoEntity::eModified);
            // No pointer is kept here; the entity passed to the constructor is the aspect's one
            // link to its owner.
            new CGdAspectRoam(*entity);
        } else if (!roam && roams) {
            entry->AddEntity(entity, CEdUndoRedoEntity::eModified);
            entity->RemoveAspect(CGdAspect::TYPE_ROAM);
        }
    }
    CEdUndoRedoManager::GetInstance().Push(std::move(entry));
    Report(count);
}

// The signal goes out before the box opens, so listeners hear of the change without waiting for
// the user to close it. A count of 0 emits nothing.
void CEdMassChangeLevelMask::Report(int count) {
    if (count != 0) {
        CSignalHandler::GetInstance().EmitEntityPropertyChanges();
        CEdPrompt::Information(this, QStringLiteral("Successful"),
                               QStringLiteral("Changes have been applied."));
    } else {
        CEdPrompt::Information(this, QStringLiteral("Nothing done!"),
                               QStringLiteral("No entities of specified type selected. None changed."));
    }
}
