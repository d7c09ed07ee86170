#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "EdMouseTool.h"

class CGdEntity;
class CGdEntityPositioned;
class CLogTypeBase;
class CEdUndoRedoEntity;
class QString;

// What the placement tools share: the refusal box, the team look-up, random headings and the last steps
// of every placement. GUI thread only.
namespace EdPlacement {

// The player kit text that stands for none.
inline constexpr const char* kNoKit = "none";

// The rotation panel's fields every placement tool keeps: step mode, snapping and the step.
void TakeRotation(CEdMouseTool::SToolValue& own, const CEdMouseTool::SToolValue& from);
// The palette's fields units, objects and buildings share: random angle, RTS flag, category, type, angle,
// tag, player kit, level and snapping.
void TakePalette(CEdMouseTool::SToolValue& own, const CEdMouseTool::SToolValue& from);

// The Control key's free placement of the object and building tools: with `toggles` clear it is on while
// Control is held, else it flips whenever Control is released.
class CFreePlacement {
public:
    // Reads Control from the view; call once per update.
    void Update(bool toggles);
    bool IsOn() const { return m_Free != 0; }

private:
    int32_t m_Control = 0;
    int32_t m_ControlBefore = 0;
    int32_t m_Free = 0;
};

// An information box without parent, titled "Error", with one OK button.
void ShowError(const QString& text);

// The number of the team named `name` in the first team setup; none when the map has no setup or the
// setup lacks the name (then nothing is reported).
std::optional<uint8_t> FindTeamNumber(CLogTypeBase* logType, const std::string& name);
// As FindTeamNumber, but a miss shows "CLogTeamSetup::TeamGet: illegal team (Team: <name>)" in the error
// box. A missing team would otherwise go to the assertion reporter, whose answers end the process.
std::optional<uint8_t> LookUpTeam(CLogTypeBase* logType, const std::string& name);

// A draw of ResRand in the 0 … 32767 range the placement formulas are made for (the C library's own range
// may be larger).
int Rand15();
// A heading drawn from Rand15: 0 … 2π.
float RandomHeading();

// Whether the central view holds the key down; 0 without a view.
int KeyState(int key);

// Gives the entity a CGdAspectNPCTag when `tag` is not empty.
void AttachTag(CGdEntity& entity, const std::string& tag);
// Turns the entity by the angles (its listeners told) and re-places it at its own position, which stands
// it on the terrain.
void ApplyAngles(CGdEntityPositioned& entity, float pitch, float heading, float roll);
// Records the entity as placed in a new entry labelled `label`, pushes it and announces the entity.
void PushPlaced(CGdEntity& entity, const char* label);
// Records the entity as placed in `entry` and announces it.
void AddPlaced(CEdUndoRedoEntity& entry, CGdEntity& entity);

}  // namespace EdPlacement
