// The search rows of the palette's entity pages.
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTreeWidget>

#include "EdEntityMask.h"
#include "EdResourceTree.h"
#include "ResBuildingRTS.h"
#include "ResObject.h"
#include "ResUnitBase.h"

// Search uses the page number directly as an index into m_Search, so a renumbered page enum has to
// stop the build here instead of picking another page's cursor.
static_assert(CEdEntityMaskBase::PAGE_OBJECTS == 0 && CEdEntityMaskBase::PAGE_UNITS == 1 &&
              CEdEntityMaskBase::PAGE_BUILDINGS == 2);

// Asks the trees that fill the page's list whether one of them knows the item. A tree that is not
// loaded counts as no match, so a page without trees has no search records at all.
bool CEdEntityMask::IsSearchRecord(int page, const QTreeWidgetItem* item) const {
    switch (page) {
        case PAGE_OBJECTS:
            // Resources are passed over like group items.
            return m_Objects && m_Objects->FindRecord(item);
        case PAGE_UNITS:
            return (m_UnitsRTS && m_UnitsRTS->FindRecord(item)) || (m_UnitsNPC && m_UnitsNPC->FindRecord(item));
        case PAGE_BUILDINGS:
            return (m_BuildingsRTS && m_BuildingsRTS->FindRecord(item)) ||
                   (m_BuildingsNPC && m_BuildingsNPC->FindRecord(item));
        default:
            return false;
    }
}

// Picks the page's list, search row and tool, moves that page's own cursor one step and makes the
// record it lands on current. Each page keeps its cursor in m_Search, so next and previous go on
// from the last search of the same page, whatever was searched elsewhere in between.
void CEdEntityMask::Search(int page, ESearchStep step) {
    QTreeWidget* list = nullptr;
    QLineEdit* text = nullptr;
    QComboBox* column = nullptr;
    CEdMouseTool::EMouseTool tool = CEdMouseTool::eObject;
    switch (page) {
        case PAGE_OBJECTS:
            list = m_ObjectsListBox;
            text = m_pSearchObjects;
            column = m_pSearchObjectsType;
            tool = CEdMouseTool::eObject;
            break;
        case PAGE_UNITS:
            list = m_UnitsListBox;
            text = m_pSearchUnits;
            column = m_pSearchUnitsType;
            tool = CEdMouseTool::eUnit;
            break;
        case PAGE_BUILDINGS:
            list = m_BuildingsListBox;
            text = m_pSearchBuildings;
            column = m_pSearchBuildingsType;
            tool = CEdMouseTool::eBuilding;
            break;
        default:
            return;
    }
    // The entity pages are the first three.
    CEdSearchResult& search = m_Search[page];
    QTreeWidgetItem* hit = nullptr;
    switch (step) {
        // The row is read at the start step alone; text or column changed later has no effect on
        // next and previous until a new start. A combo box with no choice has index -1 and so
        // searches column 0.
        case ESearchStep::eStart:
            // Column 0 holds the names, column 1 the type ids.
            hit = search.Search(list, text->text(), column->currentIndex() == 1 ? 1 : 0);
            break;
        case ESearchStep::eNext:
            hit = search.Next();
            break;
        case ESearchStep::ePrevious:
            hit = search.Previous();
            break;
    }
    // Root, branch and group items match too; the cursor walks on past them. There is no wrap-around.
    while (hit && !IsSearchRecord(page, hit))
        hit = step == ESearchStep::ePrevious ? search.Previous() : search.Next();
    // With no record left in that direction the current item, the scroll position and the tool
    // stay as they were.
    if (!hit) return;
    {
        // The record goes to the tool once, below, also when it was the current item already.
        const QSignalBlocker blocker(list);
        list->setCurrentItem(hit);
        hit->setSelected(true);
    }
    list->scrollToItem(hit);
    // Has to follow the block above: by now the hit is the list's current item and the list's
    // signals are on again.
    OnMouseToolChange(tool);
}

// This slot and those below differ in nothing but the page and the step they pass to Search.
void CEdEntityMask::OnSearchObjects() {
    Search(PAGE_OBJECTS, ESearchStep::eStart);
}

void CEdEntityMask::OnSearchObjectsNext() {
    Search(PAGE_OBJECTS, ESearchStep::eNext);
}

void CEdEntityMask::OnSearchObjectsPrev() {
    Search(PAGE_OBJECTS, ESearchStep::ePrevious);
}

void CEdEntityMask::OnSearchUnits() {
    Search(PAGE_UNITS, ESearchStep::eStart);
}

void CEdEntityMask::OnSearchUnitsNext() {
    Search(PAGE_UNITS, ESearchStep::eNext);
}

void CEdEntityMask::OnSearchUnitsPrev() {
    Search(PAGE_UNITS, ESearchStep::ePrevious);
}

void CEdEntityMask::OnSearchBuildings() {
    Search(PAGE_BUILDINGS, ESearchStep::eStart);
}

void CEdEntityMask::OnSearchBuildingsNext() {
    Search(PAGE_BUILDINGS, ESearchStep::eNext);
}

void CEdEntityMask::OnSearchBuildingsPrev() {
    Search(PAGE_BUILDINGS, ESearchStep::ePrevious);
}
