/*
 * Ties a handler to one slot of the display's table: construction registers it, and destruction
 * frees the slot only while it still holds this handler.
 */
#include "DspMaterialHandler.h"

#include "DspBaseMain.h"

CDspMaterialHandler::CDspMaterialHandler(std::string name) : m_Name(std::move(name)) {
    if (CDspBaseMain* display = DspGetDisplay()) display->RegisterMaterialHandler(this, m_Index);
}

CDspMaterialHandler::~CDspMaterialHandler() {
    CDspBaseMain* display = DspGetDisplay();
    if (display && m_Index >= 0 && display->GetMaterialHandlers().Get(m_Index) == this)
        display->UnregisterMaterialHandler(m_Index);
}
