/*
 * Provides the single do-nothing id administration, created at the first call.
 */
#include "GdIdAdministrationService.h"

CGdIdAdministrationNull& CGdIdAdministrationNull::Instance() {
    static CGdIdAdministrationNull instance;
    return instance;
}
