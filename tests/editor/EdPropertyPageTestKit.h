#pragma once

#include "EdEntitySelection.h"
#include "EdFormTestKit.h"
#include "GdIdAdministration.h"
#include "GdObjectTestKit.h"

// The map the property page tests start from, after the figure fixture's set-up: the form application, a
// flat world in the editor state and no previous selection.
inline void EdStartPropertyPageMap() {
    EdFormApplication();
    NewFlatWorld(0.0f);
    CGdIdAdministration::GetInstance().SetState(CGdIdAdministration::STATE_EDITOR);
    CEdEntitySelection::ResetPreviousSelection();
}
