#include "ResAbilityParameterTables.h"

std::unique_ptr<IResAbilityParameterTables> ResCreateAbilityParameterTables() {
    return std::make_unique<CResAbilityParameterTablesNull>();
}
