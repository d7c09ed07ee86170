#pragma once

#include "GdPlayerServices.h"

// Installs the computer player's answers into the game world's seams: the AI data store (chunk 3000, the
// clans' configuration, the active flag) and the race rules. Called once at start-up by the editor, the test
// programs and the fuzz programs, before any map is made.
void AiInstallServices();

// The race rules of the AI's race tables, as AiInstallServices installs them; the clans' library extends them
// with the clans' own answers.
class CAiRules : public IGdAiRules {
public:
    uint16_t AiRaceMainBuildingType(uint32_t race) const override;
    uint16_t AiRaceStoneBuildingType(uint32_t race) const override;
    uint16_t AiRaceSilverBuildingType(uint32_t race) const override;
    uint16_t AiRaceLenyaBuildingType(uint32_t race) const override;
    uint16_t AiResourceBuildingType(uint32_t resourceKind, uint32_t race) const override;
    uint32_t AiResourceKindOfBuilding(uint16_t buildingType, uint32_t race) const override;
};
