/*
 * Carries out what script conditions share: saving and loading their records, feeding their state
 * to Crc, describing themselves as text, and keeping the results that Update produces. Records are
 * layered: each loading constructor lets its base class read first, then reads its own version
 * byte and data, in the order the matching Save wrote them. NOT, AND and OR own their operands and
 * read them through a function passed in, so a tree of conditions loads recursively under a depth
 * limit counted per thread. Records carry no lengths, so reads and writes must stay in step byte
 * for byte.
 */
#include "ScriptCondition.h"

#include <iterator>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "ScriptFactory.h"

namespace {

// By type id.
const char* const kScriptConditionTypeNames[] = {
    "ScriptTagInCircleRange",                // 0
    "ScriptTagInRectRange",                  // 1
    "AnyFigureInCircleRange",                // 2
    "RaceInCircleRange",                     // 3
    "TeamInCircleRange",                     // 4
    "NOT",                                   // 5
    "AND",                                   // 6
    "OR",                                    // 7
    "Value",                                 // 8
    "TimeElapsed",                           // 9
    "ScriptTagAlive",                        // 10
    "",                                      // 11
    "FigureHasJob",                          // 12
    "FigureHasHate",                         // 13
    "FigureIsFighting",                      // 14
    "HasManaHealth",                         // 15
    "PlayerBuildingCount",                   // 16
    "PlayerFigureCount",                     // 17
    "PlayerUnitExists",                      // 18
    "CutSceneSayEnded",                      // 19
    "QuestState",                            // 20
    "PlayerInCircleRange",                   // 21
    "UnitInCircleRange",                     // 22
    "PlayerHasMoney",                        // 23
    "PlayerHasGood",                         // 24
    "PlayerBuildingExists",                  // 25
    "FigureSpellActive",                     // 26
    "VisualTimerActive",                     // 27
    "PlayerHasItem",                         // 28
    "PlayerBuildingInCircleRange",           // 29
    "DialogSelected",                        // 30
    "DialogStarted",                         // 31
    "DialogStopped",                         // 32
    "LeverState",                            // 33
    "TutorialFigureSelected",                // 34
    "TutorialGroupContainsUnits",            // 35
    "TutorialUnitAmountSelected",            // 36
    "TutorialEquipmentDialogVisible",        // 37
    "TutorialQuestbookDialogVisible",        // 38
    "TutorialAvatarHasMinLevel",             // 39
    "AvatarHasSkill",                        // 40
    "AvatarHasItemEquipped",                 // 41
    "AvatarIsCastingSpell",                  // 42
    "FigureIsFollowing",                     // 43
    "RallyPointInRange",                     // 44
    "UpdateInterval",                        // 45
    "TutorialIsTextOnScreen",                // 46
    "TutorialIsTextFinished",                // 47
    "IsDaytimeBetween",                      // 48
    "AvatarIsFemale",                        // 49
    "TutorialIsLootDialogVisible",           // 50
    "WorkerHaveJob",                         // 51
    "TutorialIsCameraActive",                // 52
    "TutorialInventoryPageSelected",         // 53
    "TutorialSpellMemorized",                // 54
    "TutorialGetSkillPointsLeft",            // 55
    "TutorialGetBuildingTypeSelected",       // 56
    "TutorialGetBuildHouseMouseToolActive",  // 57
    "TutorialStateSet",                      // 58
    "TagExists",                             // 59
    "UserQuestionBox",                       // 60
    "HeroHasItemEquipped",                   // 61
    "",                                      // 62
    "",                                      // 63
    "",                                      // 64
    "IsSuranWithAvatar",                     // 65
    "IsGameLoadUnblocked",                   // 66
};
// The position in the table is the type id, so the empty entries must stay in place. The bounds
// check in ScriptConditionTypeName relies on this size matching.
static_assert(std::size(kScriptConditionTypeNames) == kScriptConditionNamedTypes);

// Composites read from a save game nest as deep as its bytes say; a crafted record must not recurse until the
// stack runs out. Scripts nest a handful of levels.
constexpr int kScriptConditionMaxNesting = 256;
// How many operand reads are under way on this thread; a load on another thread has its own count.
thread_local int t_ScriptConditionNesting = 0;

// An operand of a composite: records carry no length, so one that cannot be built leaves the rest unreadable.
std::unique_ptr<CScriptCondition> ScriptConditionReadOperand(CBaseStreamInput& in,
                                                             CGdListenerLoadSaveLoad* links,
                                                             FScriptConditionRead read) {
    // Tested before the count goes up and before anything of this operand is read: counts 0 to 255
    // pass, so 256 operands can nest and the 257th throws. The outermost condition does not come
    // through here and is not counted.
    if (t_ScriptConditionNesting >= kScriptConditionMaxNesting)
        throw std::runtime_error("CScriptCondition: conditions nested deeper than " +
                                 std::to_string(kScriptConditionMaxNesting) + " levels");
    // Counts down in a destructor so that an exception from `read` also restores the depth;
    // otherwise later loads on this thread would start with part of the limit used up.
    struct SNesting {
        SNesting() { ++t_ScriptConditionNesting; }
        ~SNesting() { --t_ScriptConditionNesting; }
    } nesting;
    std::uint32_t typeId = 0;
    std::unique_ptr<CScriptCondition> operand = read(in, links, typeId);
    // The composites use their operands without a null check, so a null must not get past this
    // point.
    if (!operand) ScriptConditionThrowUnhandled(typeId);
    return operand;
}

// The version byte that starts each class's part of a record; read, never checked.
void ScriptConditionSkipVersion(CBaseStreamInput& in) {
    std::uint8_t version = 0;
    in >> version;
}

}  // namespace

const char* ScriptConditionTypeName(std::uint32_t typeId) {
    // Id 66 is the last in the table and 67 gives "" without touching it; ids such as 11 give ""
    // from their own entry.
    return typeId < kScriptConditionNamedTypes ? kScriptConditionTypeNames[typeId] : "";
}

CScriptCondition::CScriptCondition(std::uint32_t typeId, CBaseStreamInput& in) : m_TypeId(typeId) {
    std::uint8_t version = 0;
    in >> version >> m_Value >> m_Mode;
    // Copying the value keeps HasBecomeTrue at 0 right after loading. With value 1 and the
    // previous value left at its default 0, an old record would report a change that never
    // happened.
    if (version > 0)
        in >> m_PreviousValue;
    else
        m_PreviousValue = m_Value;
}

CScriptCondition::~CScriptCondition() = default;

void CScriptCondition::WriteDescription(CBaseStreamTextOutput& out) const {
    out << ScriptConditionTypeName(m_TypeId);
}

void CScriptCondition::Crc(CBaseStreamOutput& out) const {
    // The order differs from the record's, and the type id is part of the feed while Save leaves
    // it to SaveStored.
    out << m_Value << m_TypeId << m_Mode << m_PreviousValue;
}

void CScriptCondition::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* /*links*/) const {
    // Version 1 is what makes the loading constructor expect a previous value. The scan flag is
    // not stored, since BeginScan clears it before it is used again.
    out << std::uint8_t(1) << m_Value << m_Mode << m_PreviousValue;
}

int CScriptCondition::SetResult(int result) {
    // Any non-zero mode: a failed candidate leaves the value as it was (0 after BeginScan), and
    // the first that passes settles the scan.
    if (m_Mode != 0) {
        if (result == 0) return 0;
        m_Value = 1;
        return 1;
    }
    // BeginScan left the value at 0, and the step below can only keep or lower it, so the first
    // candidate has to raise it to 1. Results 1, 0, 1 give the values 1, 0, 0; a scan without
    // candidates stays at 0.
    if (!m_ScanHasCandidate) {
        m_ScanHasCandidate = true;
        m_Value = 1;
    }
    m_Value = m_Value != 0 && result != 0 ? 1 : 0;
    // Mode 0 never asks to stop, even once the value has dropped to 0.
    return 0;
}

void CScriptCondition::Reset() {
    // The previous value is left alone; the next evaluation overwrites it with this 0. A condition
    // that went in with 1 and 1 and is still true then holds value 1, previous 0, and counts as
    // having just become true.
    SetValue(0);
    if (IsDelayed()) MakeDue();
}

void CScriptCondition::SaveStored(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    // Under its own id a bare base would read back as the class that owns the id.
    const std::type_info& kind = typeid(*this);
    // Compares the exact dynamic type, so classes derived from either base match neither test and
    // are written without a marker. A dynamic_cast would catch them too.
    if (kind == typeid(CScriptCondition))
        out << kScriptStoredBare;
    else if (kind == typeid(CScriptDelayedCondition))
        out << kScriptStoredBareDelayed;
    out << m_TypeId;
    Save(out, links);
}

void CScriptCondition::CrcStored(CBaseStreamOutput& out) const {
    // Crc feeds the type id again after the value, so it appears twice. The marker SaveStored may
    // write is not fed.
    out << m_TypeId;
    Crc(out);
}

void CScriptCondition::BeginScan() {
    // Must come before the value is cleared, or the previous result would be lost.
    BeginUpdate();
    m_Value = 0;
    m_ScanHasCandidate = false;
}

CScriptDelayedCondition::CScriptDelayedCondition(std::uint32_t typeId, CBaseStreamInput& in)
    : CScriptCondition(typeId, in) {
    ScriptConditionSkipVersion(in);
    in >> m_UpdateInterval >> m_UpdateCounter;
}

void CScriptDelayedCondition::Crc(CBaseStreamOutput& out) const {
    CScriptCondition::Crc(out);
    out << m_UpdateInterval << m_UpdateCounter;
}

void CScriptDelayedCondition::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptCondition::Save(out, links);
    // The second version byte belongs to this class's part. The whole record is 1 + 12 bytes from
    // the base and 1 + 8 here, 22 in all, behind the type id.
    out << std::uint8_t(0) << m_UpdateInterval << m_UpdateCounter;
}

void CScriptDelayedCondition::SetUpdateInterval(std::uint32_t interval) {
    // Set first, because MakeDue copies the interval into the counter.
    m_UpdateInterval = interval;
    MakeDue();
}

// Changes the counter, so call it once per update, before the Update that counts. With interval 3
// and counter 3 it returns 1 and leaves 0; the following updates find 1, 2 and then 3, so every
// third one evaluates.
int CScriptDelayedCondition::IsDue() {
    if (m_UpdateCounter < m_UpdateInterval) return 0;
    // The test avoids a division by zero. A counter that ran past the interval gives one
    // evaluation, not several: 7 with interval 3 becomes 1.
    if (m_UpdateInterval != 0) m_UpdateCounter %= m_UpdateInterval;
    return 1;
}

CScriptConditionNOT::CScriptConditionNOT(std::unique_ptr<CScriptCondition> operand)
    : CScriptCondition(kTypeId), m_Operand(std::move(operand)) {}

CScriptConditionNOT::CScriptConditionNOT(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links,
                                         FScriptConditionRead read)
    : CScriptCondition(kTypeId, in) {
    ScriptConditionSkipVersion(in);
    // `read` may build another composite, whose constructor calls the same helper; this is the
    // recursion the nesting count limits.
    m_Operand = ScriptConditionReadOperand(in, links, read);
}

void CScriptConditionNOT::WriteDescription(CBaseStreamTextOutput& out) const {
    out << "NOT( ";
    m_Operand->WriteDescription(out);
    // Each level closes itself, so a NOT around a NOT ends in " ); );".
    out << " );";
}

void CScriptConditionNOT::Crc(CBaseStreamOutput& out) const {
    CScriptCondition::Crc(out);
    m_Operand->CrcStored(out);
}

void CScriptConditionNOT::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptCondition::Save(out, links);
    out << std::uint8_t(0);
    m_Operand->SaveStored(out, links);
}

CScriptBinaryCondition::CScriptBinaryCondition(std::uint32_t typeId, std::unique_ptr<CScriptCondition> first,
                                               std::unique_ptr<CScriptCondition> second)
    : CScriptCondition(typeId), m_First(std::move(first)), m_Second(std::move(second)) {}

CScriptBinaryCondition::CScriptBinaryCondition(std::uint32_t typeId, CBaseStreamInput& in,
                                               CGdListenerLoadSaveLoad* links, FScriptConditionRead read)
    : CScriptCondition(typeId, in) {
    ScriptConditionSkipVersion(in);
    // Two separate statements fix the reading order to that of Save. If the second operand throws,
    // the first is freed with the member that holds it.
    m_First = ScriptConditionReadOperand(in, links, read);
    m_Second = ScriptConditionReadOperand(in, links, read);
}

void CScriptBinaryCondition::Crc(CBaseStreamOutput& out) const {
    CScriptCondition::Crc(out);
    m_First->CrcStored(out);
    m_Second->CrcStored(out);
}

void CScriptBinaryCondition::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptCondition::Save(out, links);
    out << std::uint8_t(0);
    m_First->SaveStored(out, links);
    m_Second->SaveStored(out, links);
}

void CScriptBinaryCondition::Update() {
    // Both are updated although IsTrue may skip the second: an operand left out would keep a stale
    // result, and a delayed one would miss a count.
    m_First->Update();
    m_Second->Update();
}

void CScriptBinaryCondition::WriteOperands(CBaseStreamTextOutput& out, const char* head) const {
    out << head;
    m_First->WriteDescription(out);
    // Seven characters: a comma, a backslash and an n (not a line break), four blanks.
    out << ",\\n    ";
    m_Second->WriteDescription(out);
    out << " );";
}

void CScriptBinaryCondition::SaveWithVersion(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    // The qualified name bypasses virtual dispatch. AND and OR override Save to call this method,
    // so a plain Save(out, links) would recurse without end.
    CScriptBinaryCondition::Save(out, links);
    out << std::uint8_t(0);
}

CScriptConditionAND::CScriptConditionAND(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links,
                                         FScriptConditionRead read)
    : CScriptBinaryCondition(kTypeId, in, links, read) {
    // This byte comes after both operands, where SaveWithVersion puts it; left unread, it would
    // shift whatever follows in the stream by one.
    ScriptConditionSkipVersion(in);
}

CScriptConditionOR::CScriptConditionOR(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links,
                                       FScriptConditionRead read)
    : CScriptBinaryCondition(kTypeId, in, links, read) {
    ScriptConditionSkipVersion(in);
}

CScriptFieldCondition::CScriptFieldCondition(std::uint32_t typeId, CBaseStreamInput& in)
    : CScriptCondition(typeId, in) {
    in >> m_LoadedVersion;
}

void CScriptFieldCondition::Crc(CBaseStreamOutput& out) const {
    CScriptCondition::Crc(out);
    // The version byte is not fed, so the feed depends on the field values and not on the record's
    // version.
    PutFields(out);
}

void CScriptFieldCondition::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptCondition::Save(out, links);
    // Comes from the virtual GetRecordVersion, not from the version that was loaded, so it has to
    // describe the layout PutFields writes.
    out << GetRecordVersion();
    PutFields(out);
}
