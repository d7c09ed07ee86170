/*
 * Chooses the unit table by the kind in the figure's unit id and looks up the id's number there,
 * as the same number can stand for different units in different tables.
 */
#include "EdUnitRecord.h"

#include "GdFigure.h"
#include "ResMain.h"
#include "ResUnitAvatar.h"
#include "ResUnitHero.h"
#include "ResUnitNPC.h"
#include "ResUnitRTS.h"

const CResUnitBase& EdUnitRecord(const CGdFigure& figure) {
    const CResMain& db = CResMain::GetInstance();
    const uint32_t number = figure.GetUnitID().GetNumber();
    switch (figure.GetUnitID().GetKind()) {
        case 2:
            return db.UnitGetRTS(number);
        case 3:
            return db.UnitGetHero(number);
        case 4:
            return db.UnitGetAvatar(number);
        default:
            return db.UnitGetNPC(number);
    }
}
