#pragma once

class CGdAbilityFactory;

// Registers the modifier and spell-casting ability classes with the ability factory.
void GdRegisterAbilityFamily(CGdAbilityFactory& factory);
